// The account server's billing endpoints that the billing tab and the
// credit-balance page use: the account's billing settings, the automatic
// top-up switch and the refund of the purchased balance. Their state lives
// in the account (billing_settings, autotopup, refunds).
#pragma once

#include <vector>

#include "routes.hpp"

namespace ovd::standin {

// The billing settings a seeded account starts from, snake_case as the
// server sends them; without the two low-balance levels (no level set) and
// without customer_type, which follows the account. Unseeded, the endpoint
// answers 404 and the page uses its built-in defaults.
Json default_billing_settings();

// The automatic top-up of a new account: off, a trigger of 5 USD, and no
// purchase yet (so no stored payment method).
Json default_autotopup();

// "api" or "credit": the profile's "customerType" when it is one of them,
// else "api" for the payment mode "own-key" and "credit" otherwise.
std::string account_customer_type(const Json& profile);

// What a refund may give back: the profile's balance less its remaining
// bonus (bonus credit is not refundable), never below 0.
double refundable_usd(const Json& profile);

std::vector<Route> billing_routes();

}  // namespace ovd::standin

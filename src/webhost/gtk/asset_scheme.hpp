// The application's custom scheme (origin.hpp), serving the embedded page as
// <scheme>://localhost.
//
// Main thread. Requests for another host fail with "not found"; every other
// request is answered from the asset table with its fallbacks, and HTML
// responses carry the content security policy as a response header.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "webhost/core/assets.hpp"
#include "webhost/core/origin.hpp"

namespace ovd::webhost {

// Registers the scheme's handler on context. The table must outlive it;
// html_csp is the full policy sent with every HTML response.
void register_app_scheme(WebKitWebContext* context, const AppOrigin& origin, const AssetTable& table,
                         std::string html_csp);

}  // namespace ovd::webhost

// Comparing texts that hold a secret (a sign-in state, a channel seal).
// Pure; any thread.
#pragma once

#include <string_view>

namespace ovd {

// Whether a and b are the same bytes, in a time that depends only on their
// lengths, never on where they first differ: a caller that may guess again
// learns nothing of the secret from how long a wrong guess took.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace ovd

// The sign-in listener's request parser on any head, and the answer it
// would give: a target holds neither a space nor a line break.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.hpp"
#include "lib/platform/callback_listener.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const auto head = in.rest();
  const auto target = ovd::platform::callback_request_target(head);
  if (target && target->find_first_of(" \n") != std::string::npos) ovd::fuzz::broken("a target is one word");
  return 0;
}

// The sign-in listener's request parser on any head, and the answer it
// would give: a target holds neither a space nor a line break, and with an
// expected state only a GET of exactly /callback carrying that state ends
// the wait.
#include <cstddef>
#include <cstdint>

#include "base/form_query.hpp"
#include "fuzz_input.hpp"
#include "lib/platform/callback_listener.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const auto head = in.rest();
  const auto line = ovd::platform::callback_request_line(head);
  if (!line) return 0;
  if (line->target.find_first_of(" \n") != std::string::npos) ovd::fuzz::broken("a target is one word");
  using ovd::platform::CallbackVerdict;
  const std::optional<std::string> state("s3cr3t");
  const auto verdict = ovd::platform::judge_callback_request(*line, state);
  if (verdict == CallbackVerdict::kCallback || verdict == CallbackVerdict::kFailedCallback) {
    const std::string_view target = line->target;
    const auto question = target.find('?');
    if (line->method != "GET" || target.substr(0, question) != "/callback")
      ovd::fuzz::broken("only a GET of /callback ends the wait");
    if (question == std::string_view::npos || ovd::form_query_value(target.substr(question + 1), "state") != state)
      ovd::fuzz::broken("only the expected state ends the wait");
  }
  return 0;
}

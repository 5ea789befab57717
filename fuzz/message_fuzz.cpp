// The message reader (webhost/core/message_json.hpp) against the JSON
// library it stands in for, on any text: with no byte-list field it is the
// library's parse; with every field a byte list, the same value but that
// some members of "args" are binary values holding the bytes of the lists
// the library reads there (integers 0 to 255, each unsigned).
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

#include "fuzz_input.hpp"
#include "json_same.hpp"
#include "webhost/core/json_text.hpp"
#include "webhost/core/message_json.hpp"

namespace {

using nlohmann::json;
using ovd::testing::same_json;

// Binary values only where allowed: members of the top-level "args".
bool same_message(const json& got, const json& library) {
  if (!got.is_object() || !library.is_object()) return same_json(got, library, false);
  if (got.size() != library.size()) return false;
  for (auto it = got.begin(); it != got.end(); ++it) {
    auto other = library.find(it.key());
    if (other == library.end()) return false;
    if (it.key() == "args" && it->is_object() && other->is_object()) {
      if (it->size() != other->size()) return false;
      for (auto m = it->begin(); m != it->end(); ++m) {
        auto o = other->find(m.key());
        if (o == other->end() || !same_json(*m, *o, true)) return false;
      }
    } else if (!same_json(*it, *other, false)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const std::string_view text = in.rest();
  const json library = json::parse(text, nullptr, false);
  // The equality walks recurse once per level, as the host's copies do.
  if (!library.is_discarded() && ovd::webhost::nested_deeper_than(library, ovd::webhost::kMaxJsonDepth)) return 0;
  const auto never = [](std::string_view, std::string_view) { return false; };
  const auto always = [](std::string_view, std::string_view) { return true; };
  if (!same_json(ovd::webhost::parse_message(text, never), library, false))
    ovd::fuzz::broken("without byte lists the message is the library's parse");
  const json lifted = ovd::webhost::parse_message(text, always);
  if (lifted.is_discarded() != library.is_discarded())
    ovd::fuzz::broken("invalid JSON stays invalid, valid stays valid");
  if (!same_message(lifted, library)) ovd::fuzz::broken("byte lists hold the library's numbers, all else is its parse");
  return 0;
}

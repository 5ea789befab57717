// The command arguments as the page's JSON brings them: every record's
// reader and the ApiRequest reader take any value without crashing, and a
// failure is always the one argument error.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

#include "fuzz_input.hpp"
#include "lib/args.hpp"
#include "lib/commands/credentials.hpp"
#include "lib/commands/file_args.hpp"
#include "lib/commands/http.hpp"
#include "lib/commands/signin.hpp"
#include "webhost/core/json_text.hpp"

namespace {

template <typename Record>
void read(const nlohmann::json& args) {
  const ovd::ArgReader reader("cmd", args);
  auto r = ovd::read_args<Record>(reader);
  if (!r && r.error().text.rfind("invalid args `", 0) != 0) ovd::fuzz::broken("argument errors are arg_error's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const auto args = nlohmann::json::parse(in.rest(), nullptr, false);
  if (args.is_discarded() || ovd::webhost::nested_deeper_than(args, ovd::webhost::kMaxJsonDepth)) return 0;
  using namespace ovd::commands;
  read<PathArgs>(args);
  read<PathTextArgs>(args);
  read<PathBytesArgs>(args);
  read<EditBlockArgs>(args);
  read<MoveArgs>(args);
  read<ListDirectoryArgs>(args);
  read<SearchFilesArgs>(args);
  read<SearchContentArgs>(args);
  read<StoreCredentialArgs>(args);
  read<AwaitCallbackArgs>(args);
  read<RequestArgs>(args);
  read<ovd::UrlArgs>(args);
  read<ovd::NoArgs>(args);
  (void)ovd::parse_api_request(args);
  if (args.is_object())
    for (const auto& [key, value] : args.items()) (void)ovd::parse_api_request(value);
  return 0;
}

// The command arguments as the page's JSON brings them: every record's
// reader and the ApiRequest reader take any value without crashing, and a
// failure is always the one argument error.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "lib/args.hpp"
#include "lib/commands/credentials.hpp"
#include "lib/commands/file_args.hpp"
#include "lib/commands/http.hpp"
#include "lib/commands/signin.hpp"
#include "lib/dispatch.hpp"
#include "webhost/core/json_text.hpp"
#include "webhost/core/message_json.hpp"

namespace {

template <typename Record>
void read(const nlohmann::json& args) {
  const ovd::ArgReader reader("cmd", args);
  auto r = ovd::read_args<Record>(reader);
  if (!r && r.error().text.rfind("invalid args `", 0) != 0) ovd::fuzz::broken("argument errors are arg_error's");
}

// The byte-list reader gives the same record or the same error whether its
// list came as the library's numbers or as the message reader's bytes. The
// reader lifts what the command table says the command reads as bytes, and
// nothing else: another key lifted would only read as another type.
void read_bytes_alike(const nlohmann::json& args, std::string_view text) {
  const std::string message = R"({"cmd":"write_binary_file","args":)" + std::string(text) + "}";
  const auto lifted = ovd::webhost::parse_message(message, ovd::reads_byte_list);
  if (!lifted.is_object() || !lifted.contains("args")) return;
  const auto a = ovd::read_args<ovd::commands::PathBytesArgs>(ovd::ArgReader("cmd", args));
  const auto b = ovd::read_args<ovd::commands::PathBytesArgs>(ovd::ArgReader("cmd", lifted["args"]));
  if (a.ok() != b.ok()) ovd::fuzz::broken("byte lists read alike as numbers and as bytes");
  if (a.ok() ? (a->path != b->path || a->contents != b->contents) : a.error().text != b.error().text)
    ovd::fuzz::broken("byte lists read alike as numbers and as bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const std::string_view in_text = in.rest();
  const auto args = nlohmann::json::parse(in_text, nullptr, false);
  if (args.is_discarded() || ovd::webhost::nested_deeper_than(args, ovd::webhost::kMaxJsonDepth)) return 0;
  using namespace ovd::commands;
  read<PathArgs>(args);
  read<PathTextArgs>(args);
  read<PathBytesArgs>(args);
  read_bytes_alike(args, in_text);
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

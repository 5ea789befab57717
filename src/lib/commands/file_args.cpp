/*
 * Builds the file commands' argument records key by key from an ArgReader, and turns a text into a
 * JSON string. The keys are taken in a fixed order and the first failure ends the function, so a
 * partly filled record is never returned.
 */
#include "lib/commands/file_args.hpp"

#include "webhost/core/json_text.hpp"

namespace ovd::commands {

// Moves the value out of r into out, or yields r's error.
#define OVD_READ(out, expr)                      \
  do {                                           \
    auto r_ = (expr);                            \
    if (!r_) return std::move(r_).take_error();  \
    (out) = std::move(*r_);                      \
  } while (false)

// OVD_READ contains a return, so it leaves this function itself on failure; the last line is
// reached only with the record complete.
Result<PathArgs> read_path_args(const ArgReader& args) {
  PathArgs a;
  OVD_READ(a.path, args.text("path"));
  return a;
}

Result<PathTextArgs> read_path_text_args(const ArgReader& args) {
  PathTextArgs a;
  OVD_READ(a.path, args.text("path"));
  OVD_READ(a.contents, args.text("contents"));
  return a;
}

Result<PathBytesArgs> read_path_bytes_args(const ArgReader& args) {
  PathBytesArgs a;
  OVD_READ(a.path, args.text("path"));
  OVD_READ(a.contents, args.bytes("contents"));
  return a;
}

// The JSON keys are camel case while the members are not, so the strings must match what the
// caller sends. If both oldText and newText are bad, only oldText is reported.
Result<EditBlockArgs> read_edit_block_args(const ArgReader& args) {
  EditBlockArgs a;
  OVD_READ(a.path, args.text("path"));
  OVD_READ(a.old_text, args.text("oldText"));
  OVD_READ(a.new_text, args.text("newText"));
  return a;
}

Result<MoveArgs> read_move_args(const ArgReader& args) {
  MoveArgs a;
  OVD_READ(a.src, args.text("src"));
  OVD_READ(a.dst, args.text("dst"));
  return a;
}

// Only path is required. The other two stay optional in the record, leaving the choice of defaults
// to the command.
Result<ListDirectoryArgs> read_list_directory_args(const ArgReader& args) {
  ListDirectoryArgs a;
  OVD_READ(a.path, args.text("path"));
  OVD_READ(a.recursive, args.opt_bool("recursive"));
  OVD_READ(a.max_depth, args.opt_u32("maxDepth"));
  return a;
}

Result<SearchFilesArgs> read_search_files_args(const ArgReader& args) {
  SearchFilesArgs a;
  OVD_READ(a.root, args.text("root"));
  OVD_READ(a.pattern, args.text("pattern"));
  OVD_READ(a.max_results, args.opt_u64("maxResults"));
  return a;
}

Result<SearchContentArgs> read_search_content_args(const ArgReader& args) {
  SearchContentArgs a;
  OVD_READ(a.root, args.text("root"));
  OVD_READ(a.query, args.text("query"));
  OVD_READ(a.max_results, args.opt_u64("maxResults"));
  OVD_READ(a.extensions, args.opt_texts("extensions"));
  return a;
}

#undef OVD_READ

// The text is encoded, not parsed: the four letters null become the string "null", and quotes
// inside the text are escaped. The parentheses matter, as braces could make nlohmann::json build a
// one-element array.
std::string json_text(const std::string& text) {
  return webhost::dump_json(nlohmann::json(text));
}

}  // namespace ovd::commands

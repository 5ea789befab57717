// Argument records of the file commands and their readers.
//
// Each reader takes the keys in the command table's order and stops at the
// first argument that cannot be read, with the ArgReader's exact error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/args.hpp"
#include "base/result.hpp"

namespace ovd::commands {

struct PathArgs {
  std::string path;
};
struct PathTextArgs {
  std::string path;
  std::string contents;
};
struct PathBytesArgs {
  std::string path;
  std::vector<std::uint8_t> contents;
};
struct EditBlockArgs {
  std::string path;
  std::string old_text;
  std::string new_text;
};
struct MoveArgs {
  std::string src;
  std::string dst;
};
struct ListDirectoryArgs {
  std::string path;
  std::optional<bool> recursive;
  std::optional<std::uint32_t> max_depth;
};
struct SearchFilesArgs {
  std::string root;
  std::string pattern;
  std::optional<std::uint64_t> max_results;
};
struct SearchContentArgs {
  std::string root;
  std::string query;
  std::optional<std::uint64_t> max_results;
  std::optional<std::vector<std::string>> extensions;
};

Result<PathArgs> read_path_args(const ArgReader& args);                    // path
Result<PathTextArgs> read_path_text_args(const ArgReader& args);           // path, contents
Result<PathBytesArgs> read_path_bytes_args(const ArgReader& args);         // path, contents (byte list)
Result<EditBlockArgs> read_edit_block_args(const ArgReader& args);         // path, oldText, newText
Result<MoveArgs> read_move_args(const ArgReader& args);                    // src, dst
Result<ListDirectoryArgs> read_list_directory_args(const ArgReader& args); // path, recursive, maxDepth
Result<SearchFilesArgs> read_search_files_args(const ArgReader& args);     // root, pattern, maxResults
Result<SearchContentArgs> read_search_content_args(const ArgReader& args); // root, query, maxResults, extensions

// The answer of a body: its value written by write, or its error text.
template <typename T, typename Write>
Result<std::string> answer_with(Result<T> result, Write write) {
  if (!result) return std::move(result).take_error();
  return write(*result);
}
// The answer of a body without a value: JSON null, or its error text.
inline Result<std::string> answer_null(Result<void> result) {
  if (!result) return std::move(result).take_error();
  return std::string("null");
}
// A text as a JSON string (valid UTF-8 in, so this cannot fail).
std::string json_text(const std::string& text);

}  // namespace ovd::commands

// Argument records of the file commands, each with its keys in the order
// of the command table (read by read_args, lib/args.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lib/args.hpp"

namespace ovd::commands {

// fields() pairs each JSON key with the member that receives it. The member's type selects the
// ArgReader::read overload, so changing a type also changes which JSON is accepted and whether the
// key is required.
struct PathArgs {
  std::string path;
  static constexpr auto fields() { return std::tuple{field("path", &PathArgs::path)}; }
};
struct PathTextArgs {
  std::string path;
  std::string contents;
  static constexpr auto fields() {
    return std::tuple{field("path", &PathTextArgs::path), field("contents", &PathTextArgs::contents)};
  }
};
// Shares its keys with PathTextArgs, but contents must be a byte list here; a JSON string is
// refused with a type error.
struct PathBytesArgs {
  std::string path;
  std::vector<std::uint8_t> contents;
  static constexpr auto fields() {
    return std::tuple{field("path", &PathBytesArgs::path), field("contents", &PathBytesArgs::contents)};
  }
};
struct EditBlockArgs {
  std::string path;
  std::string old_text;
  std::string new_text;
  static constexpr auto fields() {
    // The tuple's order decides which error is reported when several keys are bad. Both texts are
    // required but may be empty, as the reader checks only their type.
    return std::tuple{field("path", &EditBlockArgs::path), field("oldText", &EditBlockArgs::old_text),
                      field("newText", &EditBlockArgs::new_text)};
  }
};
struct MoveArgs {
  std::string src;
  std::string dst;
  static constexpr auto fields() { return std::tuple{field("src", &MoveArgs::src), field("dst", &MoveArgs::dst)}; }
};
// An empty optional means the key was absent or null, which the command can tell apart from an
// explicit false or 0. A maxDepth above 4294967295 is an error and is not clamped.
struct ListDirectoryArgs {
  std::string path;
  std::optional<bool> recursive;
  std::optional<std::uint32_t> max_depth;
  static constexpr auto fields() {
    return std::tuple{field("path", &ListDirectoryArgs::path), field("recursive", &ListDirectoryArgs::recursive),
                      field("maxDepth", &ListDirectoryArgs::max_depth)};
  }
};
// A maxResults of 0 arrives as 0, not as an empty optional; negative or fractional numbers fail
// the call.
struct SearchFilesArgs {
  std::string root;
  std::string pattern;
  std::optional<std::uint64_t> max_results;
  static constexpr auto fields() {
    return std::tuple{field("root", &SearchFilesArgs::root), field("pattern", &SearchFilesArgs::pattern),
                      field("maxResults", &SearchFilesArgs::max_results)};
  }
};
struct SearchContentArgs {
  std::string root;
  std::string query;
  std::optional<std::uint64_t> max_results;
  // An empty list differs from an absent one: [] gives a present vector without elements, null
  // gives nullopt. A single element that is not a string fails the whole call.
  std::optional<std::vector<std::string>> extensions;
  static constexpr auto fields() {
    return std::tuple{field("root", &SearchContentArgs::root), field("query", &SearchContentArgs::query),
                      field("maxResults", &SearchContentArgs::max_results),
                      field("extensions", &SearchContentArgs::extensions)};
  }
};

}  // namespace ovd::commands

// The path guards of the file commands.
//
// The system-path guard keeps the general file tools away from the operating
// system's own folders; write_text_file_with_dirs carries a variant over nine
// of its ten prefixes; the chat-file guard lets the document readers open only
// existing files with a known extension. Every body runs its guards before any
// effect, so a refused call has changed nothing. Any thread.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovd::files {

using PrefixList = std::span<const std::string_view>;

// Lower case, compared as prefixes of the path text with "/" and "\" counted
// as the same character. No boundary rule: "/usr/bin" also covers /usr/binx.
inline constexpr std::array<std::string_view, 10> kProtectedPrefixes{
    "c:\\windows", "c:\\program files", "c:\\program files (x86)", "c:\\programdata\\microsoft",
    "/etc/",       "/usr/bin",          "/bin/",                   "/sbin/",
    "/boot/",      "/system/"};
// write_text_file_with_dirs refuses the same list less "/boot/".
inline constexpr std::array<std::string_view, 9> kWriteRefusalPrefixes{
    "c:\\windows", "c:\\program files", "c:\\program files (x86)", "c:\\programdata\\microsoft",
    "/etc/",       "/usr/bin",          "/bin/",                   "/sbin/",
    "/system/"};

inline constexpr std::array<std::string_view, 24> kChatExtensions{
    "md",  "rs",  "ts",  "js",  "py",  "sh",  "txt", "csv", "log",  "pdf",  "tsx",  "jsx",
    "yml", "css", "sql", "bat", "ps1", "cfg", "ini", "xml", "json", "toml", "yaml", "html"};

// The absolute form of path made on the text alone: a relative path is joined
// to cwd, "." segments dropped, ".." removing the segment before it, a leading
// "\\?\" (or "\\.\") marker removed. Both "/" and "\" separate segments; a
// drive letter ("C:") counts as a root. A trailing separator is kept.
std::string absolute_form(std::string_view path, std::string_view cwd);

// Pure: whether the path as sent or its absolute form (both lower-cased)
// begins with one of the prefixes.
bool matches_prefixes(std::string_view path, std::string_view cwd, PrefixList prefixes);

// Pure: whether no path below this one (path + "/" + a name without "\")
// can match: neither form matches and both are at least as long as the
// longest prefix. Lets a walk skip the text test for a folder's entries.
bool settles_prefixes(std::string_view path, std::string_view cwd, PrefixList prefixes);

// The process's current directory ("/" when it cannot be read).
std::string current_dir();

// The text-only guard over the ten prefixes, against the process's current
// directory. Opens nothing.
bool is_system_protected_path(std::string_view path);

// How a command uses a path. kFolder: a walker is about to enter it, or a
// destructive command (delete, move, write, create) names a folder; the path
// is then also tested with "/" appended, so "/etc" itself is refused wherever
// its contents would be.
enum class PathUse { kEntry, kFolder };

// The canonical path of the longest existing ancestor of path (links
// followed), with the rest of the path appended; nullopt only when nothing of
// it can be resolved. Reads the file system, changes nothing.
std::optional<std::string> canonical_location(std::string_view path);

// The host's form of the guard: the text test on the path (and on the path
// with "/" appended for kFolder), then the same on its canonical location, so
// that a symbolic link into a listed location is refused like the location.
bool is_protected_location(std::string_view path, PathUse use, PrefixList prefixes = kProtectedPrefixes);

// "Path is in the system-protected list: " + path as sent.
Result<void> guard_system_path(std::string_view path, PathUse use);

// The refusal test of write_text_file_with_dirs:
// "Refusing to write into system path: " + path as sent.
Result<void> guard_write_with_dirs(std::string_view path);

// The extension of a file name: the text after its last ".", none for a name
// without "." or whose only "." is its first character.
std::optional<std::string_view> file_extension(std::string_view name);

// The chat-file guard: the canonical path of an existing file whose extension
// (lower-cased) is on the allowlist, else
// "Cannot resolve path " + path + ": " + description, or
// "File extension '" + extension + "' is not in the allowlist".
Result<std::string> check_chat_file(std::string_view path);

}  // namespace ovd::files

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
#include "lib/files/file_io.hpp"

namespace ovd::files {

using PrefixList = std::span<const std::string_view>;

// Lower case, compared as prefixes of the path text with "/" and "\" counted
// as the same character. No boundary rule: "/usr/bin" also covers /usr/binx.
// clang-format off
inline constexpr std::array<std::string_view, 10> kProtectedPrefixes{
    "c:\\windows", "c:\\program files", "c:\\program files (x86)", "c:\\programdata\\microsoft",
    "/etc/",       "/usr/bin",          "/bin/",                   "/sbin/",
    "/boot/",      "/system/"};
// write_text_file_with_dirs refuses the same list less "/boot/".
inline constexpr std::array<std::string_view, 9> kWriteRefusalPrefixes{
    "c:\\windows", "c:\\program files", "c:\\program files (x86)", "c:\\programdata\\microsoft",
    "/etc/",       "/usr/bin",          "/bin/",                   "/sbin/",
    "/system/"};
// clang-format on

inline constexpr std::array<std::string_view, 24> kChatExtensions{
    "md",  "rs",  "ts",  "js",  "py",  "sh",  "txt", "csv", "log",  "pdf",  "tsx",  "jsx",
    "yml", "css", "sql", "bat", "ps1", "cfg", "ini", "xml", "json", "toml", "yaml", "html"};

// The inclusive length limit of every path argument (PATH_MAX), checked
// before any guard and any effect: the kernel refuses a longer path only
// after the guard has judged it, and walking or creating it would cost time
// and leave folders behind for nothing. It also bounds the components: 4,096
// bytes hold at most 2,048 of them.
inline constexpr std::size_t kMaxPathBytes = 4096;

// The text rules of every path argument, first of all its checks:
//   "Path contains a NUL character: " + path (the kernel would see only the
//     part before it, while the guards and the texts see all of it)
//   "Path too long (" + bytes + " bytes, limit 4096)"
Result<void> check_path_text(std::string_view path);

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

// Pure: whether a listed folder lies inside the folder that path names (its
// absolute form, lower-cased): removing, moving or copying that folder whole
// would take the listed one along. "/usr" holds "/usr/bin"; "/" holds all.
bool holds_listed_folder(std::string_view path, std::string_view cwd, PrefixList prefixes);

// The process's current directory ("/" when it cannot be read).
std::string current_dir();

// The text-only guard over the ten prefixes, against the process's current
// directory. Opens nothing.
bool is_system_protected_path(std::string_view path);

// How a command uses a path. kFolder: a walker is about to enter it, or a
// destructive command (write, create) names a folder; the path is then also
// tested with "/" appended, so "/etc" itself is refused wherever its contents
// would be. kTree: a command removes, moves or copies the folder with its
// contents; it is also refused when a listed folder lies inside it.
enum class PathUse { kEntry, kFolder, kTree };

// Where path leads: absolute, every link followed (a dangling one to where a
// create would land), "." and ".." applied; the part that does not exist yet
// is appended as text, its "." and ".." applied to the text as a command
// creating the missing folders would walk it. One step per component (no
// rescans), at most 40 links. Reads the file system, changes nothing.
std::string canonical_location(std::string_view path);

// The host's form of the guard: the text test on the path (and on the path
// with "/" appended for kFolder and kTree, and the listed folders inside it
// for kTree), then the same on its canonical location, so that a symbolic
// link into a listed location is refused like the location.
bool is_protected_location(std::string_view path, PathUse use, PrefixList prefixes = kProtectedPrefixes);

// check_path_text, then "Path is in the system-protected list: " + path as
// sent. The canonical location: what the command opens, with
// Links::kResolved, so it acts on exactly what the guard judged.
Result<std::string> guard_system_path(std::string_view path, PathUse use);

// check_path_text, then the refusal test of write_text_file_with_dirs:
// "Refusing to write into system path: " + path as sent. The canonical
// location, as guard_system_path.
Result<std::string> guard_write_with_dirs(std::string_view path);

// check_path_text, then the canonical location: for the writers that no
// guard refuses (they write where the user chose in the save dialog).
Result<std::string> resolve_path(std::string_view path);

// The entry a command that acts on the name itself (delete, move) uses: the
// canonical location of the path's folder and its last component, so a link
// named there is the link. A path ending in "." or ".." names a folder
// through it: then the whole canonical location.
EntryAt entry_location(std::string_view path);

struct GuardedEntry {
  EntryAt entry;          // what the command acts on
  std::string canonical;  // where the entry leads (a link followed)
};

// guard_system_path for a command that acts on the name itself: the path as
// sent, the entry's own location and where it leads are all judged, each
// resolved once, and the command then uses exactly that entry.
Result<GuardedEntry> guard_entry(std::string_view path, PathUse use);

// The extension of a file name: the text after its last ".", none for a name
// without "." or whose only "." is its first character.
std::optional<std::string_view> file_extension(std::string_view name);

// The chat-file guard: check_path_text, then the canonical path of an
// existing file whose extension (lower-cased) is on the allowlist, else
// "Cannot resolve path " + path + ": " + description, or
// "File extension '" + extension + "' is not in the allowlist".
Result<std::string> check_chat_file(std::string_view path);

}  // namespace ovd::files

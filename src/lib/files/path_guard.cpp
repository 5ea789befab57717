/*
 * Judges path arguments against lists of refused prefixes and works out the location a command
 * then uses. The text tests build on each other: absolute_form normalises a path without touching
 * the disk, and has_prefix compares the result with a list. canonical_location instead walks the
 * file system one component at a time, following links, and refused_at applies the text tests both
 * to the path as sent and to that location. The refusing guards call check_path_text first,
 * resolve once and hand back what they judged, so a caller should act on the result and not on its
 * own argument. Nothing is kept between calls, but relative paths depend on the process's current
 * directory.
 */
#include "lib/files/path_guard.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "base/ascii.hpp"
#include "lib/platform/unique_fd.hpp"
#include "lib/text.hpp"

namespace ovd::files {
namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

bool is_drive_root(std::string_view p) { return p.size() >= 2 && p[1] == ':' && ascii::is_alpha(p[0]); }

// Expects both sides in lower case already, because letters are compared exactly. Only the
// separators are interchangeable: "c:/windows/x" matches "c:\windows".
bool has_prefix(std::string_view lowered, PrefixList prefixes) {
  for (std::string_view prefix : prefixes) {
    if (lowered.size() < prefix.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < prefix.size() && same; ++i) {
      const char a = lowered[i], b = prefix[i];
      same = a == b || (is_sep(a) && is_sep(b));
    }
    if (same) return true;
  }
  return false;
}

std::optional<std::string> real_path(const std::string& path) {
  // Given a null buffer, realpath allocates the result itself, so it must be released with free
  // and not delete.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// The target text of the link name in the folder dir_fd, or nullopt.
std::optional<std::string> link_target_at(int dir_fd, const std::string& name) {
  std::string buf(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(dir_fd, name.c_str(), buf.data(), buf.size());
  // readlinkat cuts a long target short without reporting an error, so a full buffer counts as
  // failure. Refusing an empty result as well means a returned target has a first character, which
  // canonical_location reads.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

// Splits on "/" only: the file system's own separator.
void push_components_front(std::deque<std::string>& queue, std::string_view path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i > start) parts.emplace_back(path.substr(start, i - start));
  }
  // Inserting the parts as one batch keeps their order ahead of what is queued: "b/c" put before a
  // waiting "d" gives b, c, d.
  queue.insert(queue.begin(), parts.begin(), parts.end());
}

// "/a/b" becomes "/a", and "/a" becomes "", which canonical_location uses for the root. An empty
// path stays empty, so ".." cannot climb above the root.
void pop_component(std::string& path) {
  const auto slash = path.rfind('/');
  path.erase(slash == std::string::npos ? 0 : slash);
}

// The listed folder a prefix names: the prefix without a trailing
// separator, "\" written as "/".
std::string listed_folder(std::string_view prefix) {
  std::string folder(prefix);
  for (char& c : folder)
    if (c == '\\') c = '/';
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// Rebuilds the path from its segments, joined by "/" whatever separator came in. For example
// "\\?\C:\Windows\.\x" loses its marker, gets the root "C:/" and comes out as "C:/Windows/x".
std::string absolute_form(std::string_view path, std::string_view cwd) {
  if (path.size() >= 4 && is_sep(path[0]) && is_sep(path[1]) && (path[2] == '?' || path[2] == '.') && is_sep(path[3])) {
    path.remove_prefix(4);
  }
  std::string joined;
  if (path.empty() || (!is_sep(path[0]) && !is_drive_root(path))) {
    joined.append(cwd);
    joined += '/';
  }
  joined.append(path);

  std::string_view text = joined;
  std::string root;
  if (!text.empty() && is_sep(text[0])) {
    root = "/";
  } else if (is_drive_root(text)) {
    root = std::string(text.substr(0, 2)) + "/";
    text.remove_prefix(2);
  }
  std::vector<std::string_view> segments;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_sep(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_sep(text[i])) ++i;
    const std::string_view seg = text.substr(start, i - start);
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // With nothing left to remove, ".." is dropped, so "/../etc/x" becomes "/etc/x".
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(seg);
  }
  std::string out = root;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    if (k) out += '/';
    out.append(segments[k]);
  }
  // A prefix such as "/etc/" matches the bare folder only if the trailing separator survives.
  // Without segments nothing is added, since a root already ends in "/".
  if (!segments.empty() && !path.empty() && is_sep(path.back())) out += '/';
  return out;
}

bool matches_prefixes(std::string_view path, std::string_view cwd, PrefixList prefixes) {
  const std::string as_sent = text::to_utf8_lossy(path);
  if (has_prefix(text::lower_case(as_sent), prefixes)) return true;
  // The absolute form catches spellings whose own text matches nothing, such as "/tmp/../etc/x".
  return has_prefix(text::lower_case(absolute_form(as_sent, cwd)), prefixes);
}

bool settles_prefixes(std::string_view path, std::string_view cwd, PrefixList prefixes) {
  std::size_t longest = 0;
  for (std::string_view prefix : prefixes) longest = std::max(longest, prefix.size());
  const std::string as_sent = text::lower_case(text::to_utf8_lossy(path));
  const std::string absolute = text::lower_case(absolute_form(text::to_utf8_lossy(path), cwd));
  // Text added at the end cannot change the first bytes, so a path as long as the longest prefix
  // has its answer fixed. "/usr" matches nothing but is shorter than "/usr/bin", so it does not
  // settle the question for its entries.
  return as_sent.size() >= longest && absolute.size() >= longest && !has_prefix(as_sent, prefixes) &&
         !has_prefix(absolute, prefixes);
}

Result<void> check_path_text(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return fail("Path contains a NUL character: " + std::string(path));
  if (path.size() > kMaxPathBytes) {
    return fail("Path too long (" + std::to_string(path.size()) + " bytes, limit " + std::to_string(kMaxPathBytes) +
                ")");
  }
  return {};
}

// Both sides lose their trailing separators, so the character after the shared part shows whether
// it ends at a folder boundary: for "/usr" against "/usr/bin" it is "/", for "/us" it is "r". A
// folder equal to a listed one gives false here; refused_at covers that case by appending "/".
bool holds_listed_folder(std::string_view path, std::string_view cwd, PrefixList prefixes) {
  std::string folder = text::lower_case(absolute_form(text::to_utf8_lossy(path), cwd));
  for (char& c : folder)
    if (c == '\\') c = '/';
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  for (std::string_view prefix : prefixes) {
    const std::string listed = listed_folder(prefix);
    // The root (empty here, or a drive such as "c:") holds everything on it.
    if (listed.size() > folder.size() && listed.compare(0, folder.size(), folder) == 0 && listed[folder.size()] == '/')
      return true;
  }
  return false;
}

std::string current_dir() {
  std::vector<char> buf(PATH_MAX);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    // ERANGE means the buffer was too small, so a larger one is tried; another error will not go
    // away by growing it.
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool is_system_protected_path(std::string_view path) {
  return matches_prefixes(path, current_dir(), kProtectedPrefixes);
}

// Works through a queue of components, and a link puts its target's components at the front. If
// "/a/l" links to "../b", then "/a/l/c" reaches "/a", queues "..", "b", "c", steps back to the
// root and ends as "/b/c".
std::string canonical_location(std::string_view path) {
  constexpr int kMaxLinks = 40;
  std::deque<std::string> queue;
  push_components_front(queue, path);
  // The path is already queued, so the current directory goes in front of it.
  if (path.empty() || path[0] != '/') push_components_front(queue, current_dir());
  // resolved: the location so far ("" is the root); its last `missing`
  // components do not exist (or lie below something that is no folder), so
  // dir is the folder of the deepest component that does.
  std::string resolved;
  std::size_t missing = 0;
  int links = 0;
  platform::UniqueFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  while (!queue.empty()) {
    std::string name = std::move(queue.front());
    queue.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      // Leaving a missing component only shortens the text, as dir never entered it. In
      // "/tmp/new/../x" the count returns to 0 and x is looked up in /tmp again.
      if (missing > 0) {
        --missing;
      } else if (!resolved.empty() && dir) {
        // dir was reached with links already replaced by their targets, so its ".." is the parent
        // that resolved will name once its last component is removed.
        dir.reset(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      }
      pop_component(resolved);
      continue;
    }
    if (missing > 0 || !dir) {
      resolved += '/' + name;
      ++missing;
      continue;
    }
    struct stat st {};
    // The link itself must be examined, not its target, or it would be passed over unnoticed. A
    // failure of any kind is treated like a missing entry.
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      resolved += '/' + name;
      missing = 1;
      continue;
    }
    if (S_ISLNK(st.st_mode) && links < kMaxLinks) {
      // Existing or dangling, the link leads on from its target: where a
      // read would go, or a create would land.
      if (auto target = link_target_at(dir.get(), name)) {
        ++links;
        push_components_front(queue, *target);
        // An absolute target starts over from the root. A relative one continues from the link's
        // own folder, which dir and resolved still describe because the link's name was never
        // appended.
        if ((*target)[0] == '/') {
          resolved.clear();
          dir.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        continue;
      }
    }
    resolved += '/' + name;
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW keeps a name that has turned into a link since the fstatat from being entered;
      // the open then fails and the rest is handled as text.
      platform::UniqueFd next(::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (next) {
        dir = std::move(next);
        continue;
      }
    }
    missing = 1;  // a file, an unreadable folder or a link beyond the limit: nothing below it is resolved
  }
  return resolved.empty() ? "/" : resolved;
}

namespace {

// The guard's verdict on the path as sent and on its canonical location,
// resolved once by the caller: the location judged is the location used.
bool refused_at(std::string_view path, const std::string& canonical, PathUse use, PrefixList prefixes) {
  // Read once, so that the path and its canonical location are judged against the same directory.
  const std::string cwd = current_dir();
  auto refused = [&](std::string_view p) {
    if (matches_prefixes(p, cwd, prefixes)) return true;
    if (use == PathUse::kEntry) return false;
    // "/etc" alone does not begin with "/etc/", so the folder itself is caught only with the
    // separator added.
    if (matches_prefixes(std::string(p) + "/", cwd, prefixes)) return true;
    return use == PathUse::kTree && holds_listed_folder(p, cwd, prefixes);
  };
  return refused(path) || refused(canonical);
}

}  // namespace

bool is_protected_location(std::string_view path, PathUse use, PrefixList prefixes) {
  return refused_at(path, canonical_location(path), use, prefixes);
}

Result<std::string> guard_system_path(std::string_view path, PathUse use) {
  if (auto ok = check_path_text(path); !ok) return std::move(ok).take_error();
  std::string canonical = canonical_location(path);
  if (refused_at(path, canonical, use, kProtectedPrefixes)) {
    return fail("Path is in the system-protected list: " + std::string(path));
  }
  return canonical;
}

Result<std::string> guard_write_with_dirs(std::string_view path) {
  if (auto ok = check_path_text(path); !ok) return std::move(ok).take_error();
  std::string canonical = canonical_location(path);
  if (refused_at(path, canonical, PathUse::kEntry, kWriteRefusalPrefixes)) {
    return fail("Refusing to write into system path: " + std::string(path));
  }
  return canonical;
}

Result<GuardedEntry> guard_entry(std::string_view path, PathUse use) {
  if (auto ok = check_path_text(path); !ok) return std::move(ok).take_error();
  GuardedEntry guarded{entry_location(path), {}};
  const std::string own = join_path(guarded.entry.folder, guarded.entry.name);
  guarded.canonical = canonical_location(own);
  // The first call judges the path as sent and where the entry leads. The second judges the
  // entry's own place, which differs from the latter when the name is a link; its text is all that
  // matters, so it is passed twice.
  if (refused_at(path, guarded.canonical, use, kProtectedPrefixes) || refused_at(own, own, use, kProtectedPrefixes)) {
    return fail("Path is in the system-protected list: " + std::string(path));
  }
  return guarded;
}

Result<std::string> resolve_path(std::string_view path) {
  if (auto ok = check_path_text(path); !ok) return std::move(ok).take_error();
  return canonical_location(path);
}

EntryAt entry_location(std::string_view path) {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const auto slash = trimmed.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || trimmed == "/") {
    // These names cannot stand for an entry in a folder, so the resolved location is split
    // instead: "/x/y/.." resolves to "/x" and gives folder "/" and name "x". An empty path names
    // the current directory.
    const std::string whole = canonical_location(path);
    if (whole == "/") return {"/", "."};
    const auto cut = whole.rfind('/');
    return {cut == 0 ? "/" : whole.substr(0, cut), whole.substr(cut + 1)};
  }
  const std::string folder = parent_path(trimmed);
  return {canonical_location(folder.empty() ? std::string_view(".") : std::string_view(folder)), std::string(name)};
}

// "a.tar.gz" gives "gz" and ".profile" gives none. "a." gives an empty extension, which
// check_chat_file refuses.
std::optional<std::string_view> file_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

Result<std::string> check_chat_file(std::string_view path) {
  if (auto ok = check_path_text(path); !ok) return std::move(ok).take_error();
  const std::string shown(path);
  auto canonical = real_path(shown);
  // The error code is still the one realpath set, because nothing is freed when it returns null.
  if (!canonical) return os_error("Cannot resolve path ", shown, errno);
  // The name comes from the resolved path, so a link "notes.txt" to "data.bin" is judged as "bin".
  const std::string_view name = std::string_view(*canonical).substr(canonical->rfind('/') + 1);
  const auto ext = file_extension(name);
  // An extension that is not valid Unicode counts as none.
  const std::string lowered = ext && text::is_valid_utf8(*ext) ? text::lower_case(*ext) : std::string();
  for (std::string_view allowed : kChatExtensions) {
    if (!lowered.empty() && lowered == allowed) return std::move(*canonical);
  }
  return fail("File extension '" + lowered + "' is not in the allowlist");
}

}  // namespace ovd::files

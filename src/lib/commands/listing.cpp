#include "lib/commands/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "base/ascii.hpp"
#include "lib/files/dir_stream.hpp"
#include "lib/files/file_io.hpp"
#include "lib/files/path_guard.hpp"
#include "lib/files/size_limits.hpp"
#include "lib/text.hpp"

namespace ovd::commands {
namespace {

using files::PathUse;

using files::DirStream;

// The start folder of a walk, as the guard resolved it: its descriptor for
// a DirStream, or the description of the failure.
Result<int> open_root(const std::string& resolved) {
  auto fd = files::open_path(resolved, files::Links::kResolved, O_RDONLY | O_DIRECTORY);
  if (!fd) return std::move(fd).take_error();
  return fd->release();
}

enum class Kind { kRealFolder, kLink, kOther, kUnreadable };

Kind kind_of(int dir_fd, const dirent* e) {
  switch (e->d_type) {
    case DT_DIR: return Kind::kRealFolder;
    case DT_LNK: return Kind::kLink;
    case DT_UNKNOWN: break;
    default: return Kind::kOther;
  }
  struct stat st {};
  if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::kUnreadable;
  if (S_ISDIR(st.st_mode)) return Kind::kRealFolder;
  return S_ISLNK(st.st_mode) ? Kind::kLink : Kind::kOther;
}

// The system-path guard applied inside a walk. Every entry is tested as the
// walk shows it and at its location on disk: the start folder's canonical
// path joined with the same names, since walks enter real folders only. Once
// a folder's paths are longer than every prefix and unrefused, its entries
// cannot match either (the folder "settles") and the text test is skipped.
class WalkGuard {
 public:
  explicit WalkGuard(std::string root_canonical)
      : cwd_(files::current_dir()), root_canonical_(std::move(root_canonical)) {}

  const std::string& root_canonical() const { return root_canonical_; }

  bool settles(const std::string& shown, const std::string& on_disk) const {
    return files::settles_prefixes(shown, cwd_, files::kProtectedPrefixes) &&
           files::settles_prefixes(on_disk, cwd_, files::kProtectedPrefixes);
  }

  // Whether a subfolder settles: below a settled folder it does unless its
  // name holds a "\\".
  bool settles_below(bool parent_settled, std::string_view raw_name, const std::string& shown,
                     const std::string& on_disk) const {
    return skips_text(parent_settled, raw_name) || settles(shown, on_disk);
  }

  // raw_name: the entry's name as listed; a "\" in it could form segments
  // of its own, so such an entry is always tested in full.
  bool refuses(bool settled, std::string_view raw_name, const std::string& shown, const std::string& on_disk,
               PathUse use) const {
    if (skips_text(settled, raw_name)) return false;
    return refused(shown, use) || refused(on_disk, use);
  }

  // A link is judged by where it points.
  bool refuses_link(bool settled, std::string_view raw_name, const std::string& shown,
                    const std::string& on_disk) const {
    if (!skips_text(settled, raw_name) && refused(shown, PathUse::kEntry)) return true;
    return refused(files::canonical_location(on_disk), PathUse::kEntry);
  }

 private:
  static bool skips_text(bool settled, std::string_view raw_name) {
    return settled && raw_name.find('\\') == std::string_view::npos;
  }

  bool refused(const std::string& p, PathUse use) const {
    if (files::matches_prefixes(p, cwd_, files::kProtectedPrefixes)) return true;
    return use == PathUse::kFolder && files::matches_prefixes(p + "/", cwd_, files::kProtectedPrefixes);
  }

  std::string cwd_;
  std::string root_canonical_;
};

// One folder of a walk: its listing, its path as shown and on disk, whether
// its entries can skip the text test, and its level.
struct Folder {
  DirStream& dir;
  const std::string& shown;
  const std::string& on_disk;
  bool settled;
  unsigned level;
};

// ---- fs_list_directory

struct ListWalk {
  const WalkGuard& guard;
  bool recursive;
  unsigned depth;
  std::vector<DirEntry> out;
  bool full() const { return out.size() >= kListEntryCap; }

  void walk(const Folder& f) {
    while (const dirent* e = f.dir.next()) {
      if (full()) return;
      struct stat st {};
      if (::fstatat(f.dir.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // unreadable entry
      DirEntry entry;
      entry.name = text::to_utf8_lossy(e->d_name);
      entry.path = files::join_path(f.shown, entry.name);
      entry.is_dir = S_ISDIR(st.st_mode);
      entry.size = static_cast<std::uint64_t>(st.st_size);
      entry.modified = format_file_time(st.st_mtim.tv_sec);
      const bool enter = recursive && entry.is_dir && f.level < depth;
      std::string child_shown = enter ? entry.path : std::string();
      out.push_back(std::move(entry));
      if (!enter) continue;
      const std::string child_disk = files::join_path(f.on_disk, e->d_name);
      // A protected folder stays listed but is not entered.
      if (guard.refuses(f.settled, e->d_name, child_shown, child_disk, PathUse::kFolder)) continue;
      DirStream child = files::open_child_folder(f.dir.fd(), e->d_name);
      if (child.ok()) {
        walk({child, child_shown, child_disk, guard.settles_below(f.settled, e->d_name, child_shown, child_disk),
              f.level + 1});
      }
      if (full()) return;
    }
  }
};

// ---- fs_search_files

// The searches skip every refused entry; a real folder is tested as a folder
// (it would be entered), a link by its target.
bool refused_entry(const WalkGuard& guard, const Folder& f, Kind kind, std::string_view raw_name,
                   const std::string& path, const std::string& disk) {
  if (kind == Kind::kLink) return guard.refuses_link(f.settled, raw_name, path, disk);
  return guard.refuses(f.settled, raw_name, path, disk, kind == Kind::kRealFolder ? PathUse::kFolder : PathUse::kEntry);
}

// An entry of a search walk that passed the guard.
struct SearchEntry {
  int dir_fd;  // the folder holding it
  const char* raw_name;
  Kind kind;
  std::string name;  // as UTF-8, lossy
  std::string path;  // as shown
  std::string disk;  // on disk
};

// Walks the tree below f for a search: stops once full() holds before an
// entry, skips unreadable and refused entries and hands every other one to
// visit. A real folder is entered, down to kSearchDeepestLevel, when visit
// returns true for it.
template <typename Full, typename Visit>
void walk_search(const WalkGuard& guard, const Folder& f, const Full& full, const Visit& visit) {
  while (const dirent* e = f.dir.next()) {
    if (full()) return;
    const Kind kind = kind_of(f.dir.fd(), e);
    if (kind == Kind::kUnreadable) continue;
    SearchEntry entry{f.dir.fd(), e->d_name, kind, text::to_utf8_lossy(e->d_name), {}, {}};
    entry.path = files::join_path(f.shown, entry.name);
    entry.disk = files::join_path(f.on_disk, e->d_name);
    if (refused_entry(guard, f, kind, e->d_name, entry.path, entry.disk)) continue;
    if (!visit(std::as_const(entry))) continue;
    if (kind == Kind::kRealFolder && f.level + 1 <= kSearchDeepestLevel) {
      DirStream child = files::open_child_folder(f.dir.fd(), e->d_name);
      if (child.ok()) {
        walk_search(guard,
                    {child, entry.path, entry.disk, guard.settles_below(f.settled, e->d_name, entry.path, entry.disk),
                     f.level + 1},
                    full, visit);
      }
    }
  }
}

struct NameWalk {
  const WalkGuard& guard;
  std::string pattern;  // lower-cased
  std::uint64_t max;
  std::vector<std::string> out;
  bool full() const { return out.size() >= max; }

  void walk(const Folder& f) {
    walk_search(
        guard, f, [this] { return full(); },
        [this](const SearchEntry& e) {
          if (text::lower_case(e.name).find(pattern) != std::string::npos) out.push_back(e.path);
          return !full();
        });
  }
};

// ---- fs_search_content

// Appends the lines of text that contain query (both lower-cased) until out
// holds max matches. Lines end at "\n"; a "\r" before it is not part of the
// line; a final line without "\n" counts unless empty.
void search_text(std::string_view text, bool ascii, const std::string& query, const std::string& path,
                 std::uint64_t max, std::string& lowered, std::vector<SearchMatch>& out) {
  auto add = [&](std::uint32_t line, std::string_view content) {
    out.push_back(SearchMatch{path, line, std::string(text::first_scalars(content, kMatchContentScalars))});
  };
  // Line bounds [start, end) with the line's own end (before "\r\n") and the
  // start of the next line.
  auto line_end = [&](std::size_t start, std::size_t& next) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      next = text.size();
      return text.size();
    }
    next = nl + 1;
    return nl > start && text[nl - 1] == '\r' ? nl - 1 : nl;
  };

  if (!query.empty() && ascii) {
    if (!ascii::is_ascii(query) || query.find('\n') != std::string::npos) return;
    // Whole-text search on a lower-cased copy; a hit counts only when it lies
    // inside its line (not across its "\r\n").
    ascii::lower_into(text, lowered);
    std::size_t line_start = 0, next = 0, counted_to = 0, from = 0;
    std::uint32_t line_no = 1;
    while (out.size() < max) {
      const void* found = ::memmem(lowered.data() + from, lowered.size() - from, query.data(), query.size());
      if (!found) return;
      const auto hit = static_cast<std::size_t>(static_cast<const char*>(found) - lowered.data());
      for (std::size_t nl = lowered.find('\n', counted_to); nl != std::string::npos && nl < hit;
           nl = lowered.find('\n', nl + 1)) {
        ++line_no;
        line_start = nl + 1;
      }
      counted_to = hit;
      const std::size_t end = line_end(line_start, next);
      if (hit + query.size() <= end) {
        add(line_no, text.substr(line_start, end - line_start));
        from = next;
      } else {
        from = hit + 1;
      }
    }
    return;
  }

  std::size_t start = 0, next = 0;
  std::uint32_t line_no = 0;
  while (start < text.size()) {
    const std::size_t end = line_end(start, next);
    ++line_no;
    if (out.size() >= max) return;
    const std::string_view line = text.substr(start, end - start);
    if (query.empty() || text::lower_case(line).find(query) != std::string::npos) add(line_no, line);
    start = next;
  }
}

struct ContentWalk {
  const WalkGuard& guard;
  std::string query;                                   // lower-cased
  std::optional<std::vector<std::string>> extensions;  // lower-cased
  std::uint64_t max;
  std::vector<SearchMatch> out;
  std::string lowered;
  bool full() const { return out.size() >= max; }

  bool extension_allowed(std::string_view name) const {
    if (!extensions) return true;
    const auto ext = files::file_extension(name);
    // No extension, or one that is not valid Unicode, is the empty text.
    const std::string wanted = ext && text::is_valid_utf8(*ext) ? text::lower_case(*ext) : std::string();
    for (const auto& allowed : *extensions) {
      if (allowed == wanted) return true;
    }
    return false;
  }

  void search_file(const SearchEntry& e) {
    // FIFOs, devices and sockets are skipped like unreadable files. A link
    // (to a file the guard allowed) is opened at the target it judged.
    auto file = e.kind == Kind::kLink
                    ? files::open_regular_for_read(files::canonical_location(e.disk), files::Links::kResolved)
                    : files::open_regular_at(e.dir_fd, e.raw_name);
    if (!file) return;
    if (static_cast<std::uint64_t>(file->st.st_size) > files::kSearchFileLimit) return;
    auto data = files::read_bounded(file->fd.get(), files::kSearchFileLimit);
    if (!data) return;
    bool ascii = false;
    if (!text::is_valid_utf8(*data, ascii)) return;
    search_text(*data, ascii, query, e.path, max, lowered, out);
  }

  void walk(const Folder& f) {
    walk_search(
        guard, f, [this] { return full(); },
        [this](const SearchEntry& e) {
          if (e.kind == Kind::kRealFolder) return true;
          if (extension_allowed(e.raw_name)) search_file(e);
          return false;
        });
  }
};

}  // namespace

Result<std::vector<DirEntry>> fs_list_directory(const ListDirectoryArgs& a) {
  auto resolved = files::guard_system_path(a.path, PathUse::kFolder);
  if (!resolved) return std::move(resolved).take_error();
  const bool recursive = a.recursive.value_or(false);
  const std::uint32_t depth = a.max_depth.value_or(recursive ? 5 : 1);
  const WalkGuard guard(std::move(*resolved));
  auto fd = open_root(guard.root_canonical());
  if (!fd) return os_error("Cannot read directory ", a.path, fd.error().text);
  DirStream root(*fd);
  if (!root.ok()) return os_error("Cannot read directory ", a.path, root.error());
  ListWalk walk{guard, recursive, depth, {}};
  walk.walk({root, a.path, guard.root_canonical(), guard.settles(a.path, guard.root_canonical()), 0});
  return std::move(walk.out);
}

Result<std::vector<std::string>> fs_search_files(const SearchFilesArgs& a) {
  auto resolved = files::guard_system_path(a.root, PathUse::kFolder);
  if (!resolved) return std::move(resolved).take_error();
  const WalkGuard guard(std::move(*resolved));
  NameWalk walk{guard, text::lower_case(a.pattern), a.max_results.value_or(kSearchFilesDefaultMax), {}};
  if (walk.full()) return std::move(walk.out);
  auto fd = open_root(guard.root_canonical());
  if (!fd) return std::move(walk.out);
  DirStream root(*fd);
  if (root.ok()) walk.walk({root, a.root, guard.root_canonical(), guard.settles(a.root, guard.root_canonical()), 0});
  return std::move(walk.out);
}

Result<std::vector<SearchMatch>> fs_search_content(const SearchContentArgs& a) {
  auto resolved = files::guard_system_path(a.root, PathUse::kFolder);
  if (!resolved) return std::move(resolved).take_error();
  std::optional<std::vector<std::string>> extensions;
  if (a.extensions) {
    extensions.emplace();
    for (const auto& e : *a.extensions) extensions->push_back(text::lower_case(e));
  }
  const WalkGuard guard(std::move(*resolved));
  ContentWalk walk{
      guard, text::lower_case(a.query), std::move(extensions), a.max_results.value_or(kSearchContentDefaultMax), {},
      {}};
  if (walk.full()) return std::move(walk.out);
  auto fd = open_root(guard.root_canonical());
  if (!fd) return std::move(walk.out);
  DirStream root(*fd);
  if (root.ok()) walk.walk({root, a.root, guard.root_canonical(), guard.settles(a.root, guard.root_canonical()), 0});
  return std::move(walk.out);
}

}  // namespace ovd::commands

#include "lib/commands/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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

// The searches walk one folder per task, on several threads, and answer in
// the order a depth-first walk would: each folder's results come as a node
// of slots, one per entry (its own results, then, for a folder entered, the
// node of its subtree), and the answer is the nodes read in order. As soon
// as the complete nodes at the front of that order hold `max` results the
// rest of the walk is dropped, as a single walk would stop there.
// The niceness of the search threads: below the windows, which keep 0.
inline constexpr int kWalkerNice = 10;

template <typename T>
class OrderedSearch {
 public:
  // Appends the entry's results to items; true when a real folder is to be
  // entered (down to kSearchDeepestLevel). Called on any of the threads.
  using Visit = std::function<bool(const SearchEntry&, std::vector<T>&)>;

  OrderedSearch(const WalkGuard& guard, std::uint64_t max, Visit visit)
      : guard_(guard), max_(max), visit_(std::move(visit)) {}

  // Takes the open start folder; answers at most max results in walk order.
  std::vector<T> run(int root_fd, const std::string& shown, const std::string& on_disk) {
    tasks_.push_back({&root_, root_fd, shown, on_disk, guard_.settles(shown, on_disk), 0});
    cursor_.push_back({&root_, 0});
    pending_ = 1;
    // One core is left to the windows, at least two threads walk, at most
    // eight; they yield to the rest of the program (the main loop above all)
    // whenever the processors are short.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 3u, 9u) - 1;
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
      workers.emplace_back([this] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kWalkerNice);
        work();
      });
    }
    for (auto& w : workers) w.join();
    std::vector<T> out;
    flatten(out);
    return out;
  }

 private:
  struct Node;
  struct Slot {
    std::vector<T> items;
    std::unique_ptr<Node> below;
  };
  struct Node {
    std::vector<Slot> slots;
    bool complete = false;
  };
  struct Task {
    Node* node = nullptr;
    int fd = -1;  // the open folder, or -1: open it at on_disk
    std::string shown, on_disk;
    bool settled = false;
    unsigned level = 0;
  };
  struct Position {
    const Node* node;
    std::size_t slot;
  };

  void work() {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || pending_ == 0 || !tasks_.empty(); });
        if (stop_ || tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      std::vector<Task> children;
      list(task, children);
      std::lock_guard lock(mutex_);
      task.node->complete = true;
      // The first child next: the walk stays near the front of the order.
      for (auto it = children.rbegin(); it != children.rend(); ++it) tasks_.push_front(std::move(*it));
      pending_ += children.size();
      --pending_;
      advance();
      wake_.notify_all();
    }
  }

  void list(Task& task, std::vector<Task>& children) {
    int fd = task.fd;
    if (fd < 0) {
      auto opened = files::open_path(task.on_disk, files::Links::kResolved, O_RDONLY | O_DIRECTORY);
      if (!opened) return;  // gone or unreadable meanwhile: skipped, as a walk skips it
      fd = opened->release();
    }
    DirStream dir(fd);
    if (!dir.ok()) return;
    const Folder f{dir, task.shown, task.on_disk, task.settled, task.level};
    while (const dirent* e = dir.next()) {
      if (stop_.load(std::memory_order_relaxed)) return;
      const Kind kind = kind_of(dir.fd(), e);
      if (kind == Kind::kUnreadable) continue;
      SearchEntry entry{dir.fd(), e->d_name, kind, text::to_utf8_lossy(e->d_name), {}, {}};
      entry.path = files::join_path(task.shown, entry.name);
      entry.disk = files::join_path(task.on_disk, e->d_name);
      if (refused_entry(guard_, f, kind, e->d_name, entry.path, entry.disk)) continue;
      Slot slot;
      const bool enter = visit_(entry, slot.items);
      if (enter && kind == Kind::kRealFolder && task.level + 1 <= kSearchDeepestLevel) {
        slot.below = std::make_unique<Node>();
        const bool settled = guard_.settles_below(task.settled, e->d_name, entry.path, entry.disk);
        children.push_back(
            {slot.below.get(), -1, std::move(entry.path), std::move(entry.disk), settled, task.level + 1});
      }
      if (!slot.items.empty() || slot.below) task.node->slots.push_back(std::move(slot));
    }
  }

  // Under the lock: counts the results of the complete nodes at the front of
  // the order, and stops the walk once they are enough.
  void advance() {
    while (!cursor_.empty() && !stop_) {
      Position& at = cursor_.back();
      if (!at.node->complete) return;
      if (at.slot == at.node->slots.size()) {
        cursor_.pop_back();
        continue;
      }
      const Slot& slot = at.node->slots[at.slot++];
      counted_ += slot.items.size();
      if (counted_ >= max_) stop_ = true;
      else if (slot.below) cursor_.push_back({slot.below.get(), 0});
    }
  }

  // After the walk: the results in order, at most max_. An early stop left
  // only nodes after the first max_ results unread.
  void flatten(std::vector<T>& out) {
    std::vector<Position> stack{{&root_, 0}};
    while (!stack.empty()) {
      Position& at = stack.back();
      if (at.slot == at.node->slots.size()) {
        stack.pop_back();
        continue;
      }
      Slot& slot = const_cast<Node*>(at.node)->slots[at.slot++];
      for (auto& item : slot.items) {
        if (out.size() >= max_) return;
        out.push_back(std::move(item));
      }
      if (slot.below) stack.push_back({slot.below.get(), 0});
    }
  }

  const WalkGuard& guard_;
  const std::uint64_t max_;
  const Visit visit_;
  Node root_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::size_t pending_ = 0;  // tasks queued or running
  std::atomic<bool> stop_{false};
  std::vector<Position> cursor_;
  std::uint64_t counted_ = 0;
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

// A content search: the query and the extensions, lower-cased, and the cap.
struct ContentQuery {
  std::string query;
  std::optional<std::vector<std::string>> extensions;
  std::uint64_t max;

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

  // The matches of one file, at most max.
  void search_file(const SearchEntry& e, std::vector<SearchMatch>& out) const {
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
    std::string lowered;
    search_text(*data, ascii, query, e.path, max, lowered, out);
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
  const std::uint64_t max = a.max_results.value_or(kSearchFilesDefaultMax);
  if (max == 0) return std::vector<std::string>{};
  auto fd = open_root(guard.root_canonical());
  if (!fd) return std::vector<std::string>{};
  const std::string pattern = text::lower_case(a.pattern);
  OrderedSearch<std::string> search(guard, max, [&pattern](const SearchEntry& e, std::vector<std::string>& items) {
    if (text::lower_case(e.name).find(pattern) != std::string::npos) items.push_back(e.path);
    return true;
  });
  return search.run(*fd, a.root, guard.root_canonical());
}

Result<std::vector<SearchMatch>> fs_search_content(const SearchContentArgs& a) {
  auto resolved = files::guard_system_path(a.root, PathUse::kFolder);
  if (!resolved) return std::move(resolved).take_error();
  ContentQuery query{text::lower_case(a.query), std::nullopt, a.max_results.value_or(kSearchContentDefaultMax)};
  if (a.extensions) {
    query.extensions.emplace();
    for (const auto& e : *a.extensions) query.extensions->push_back(text::lower_case(e));
  }
  const WalkGuard guard(std::move(*resolved));
  if (query.max == 0) return std::vector<SearchMatch>{};
  auto fd = open_root(guard.root_canonical());
  if (!fd) return std::vector<SearchMatch>{};
  OrderedSearch<SearchMatch> search(guard, query.max, [&query](const SearchEntry& e, std::vector<SearchMatch>& items) {
    if (e.kind == Kind::kRealFolder) return true;
    if (query.extension_allowed(e.raw_name)) query.search_file(e, items);
    return false;
  });
  return search.run(*fd, a.root, guard.root_canonical());
}

}  // namespace ovd::commands

#include "lib/commands/bookmarks.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <unordered_set>
#include <utility>

namespace ovd::commands {
namespace {

using Json = nlohmann::json;

// Far above any real bookmark file; bounds memory on a strange one.
constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;

struct Root {
  const char* key;
  const char* display;
};
constexpr Root kRoots[] = {
    {"bookmark_bar", "Bookmarks bar"},
    {"other", "Other bookmarks"},
    {"synced", "Mobile bookmarks"},
};

// The whole file, or nullopt when it is not a readable regular file within
// the bound. Opened non-blocking so a FIFO in its place cannot hang the call.
std::optional<std::string> read_regular_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string data;
    char buf[65536];
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || data.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
        ok = false;
        break;
      }
      if (n == 0) break;
      data.append(buf, static_cast<std::size_t>(n));
    }
    if (ok) out = std::move(data);
  }
  ::close(fd);
  return out;
}

std::string text_member(const Json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool is_web_address(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Depth first, children in file order; an explicit stack, so a deeply nested
// file cannot exhaust the thread's stack.
void collect_bookmarks(const Json& root, std::string folder, const std::string& browser, std::vector<Bookmark>& out) {
  std::vector<std::pair<const Json*, std::string>> stack;
  stack.emplace_back(&root, std::move(folder));
  while (!stack.empty()) {
    auto [node, path] = std::move(stack.back());
    stack.pop_back();
    if (!node->is_object()) continue;
    auto type = node->find("type");
    if (type == node->end() || !type->is_string()) continue;
    if (*type == "folder") {
      const std::string name = text_member(*node, "name");
      std::string inner = path.empty() ? name : path + " / " + name;
      auto children = node->find("children");
      if (children == node->end() || !children->is_array()) continue;
      for (auto it = children->rbegin(); it != children->rend(); ++it) stack.emplace_back(&*it, inner);
    } else if (*type == "url") {
      std::string url = text_member(*node, "url");
      if (!is_web_address(url)) continue;
      std::string name = text_member(*node, "name");
      out.push_back({name.empty() ? url : std::move(name), std::move(url), std::move(path), browser});
    }
  }
}

}  // namespace

void read_bookmarks_file(const platform::BookmarkSource& source, std::vector<Bookmark>& out) {
  auto text = read_regular_file(source.file);
  if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) return;
  const Json doc = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return;
  auto roots = doc.find("roots");
  if (roots == doc.end() || !roots->is_object()) return;
  for (const auto& root : kRoots) {
    auto node = roots->find(root.key);
    if (node != roots->end()) collect_bookmarks(*node, root.display, source.browser, out);
  }
}

std::vector<Bookmark> read_bookmarks(const std::vector<platform::BookmarkSource>& sources) {
  std::vector<Bookmark> all;
  for (const auto& source : sources) read_bookmarks_file(source, all);
  // Exact byte comparison: the first position of an address wins.
  std::unordered_set<std::string> seen;
  std::vector<Bookmark> unique;
  for (auto& b : all) {
    if (seen.insert(b.url).second) unique.push_back(std::move(b));
  }
  return unique;
}

Result<std::string> read_browser_bookmarks(const ArgReader&, AppHandle&) {
  auto sources = platform::bookmark_sources();
  if (!sources) return std::move(sources).take_error();
  return serialize_bookmarks(read_bookmarks(*sources));
}

}  // namespace ovd::commands

#include "lib/commands/bookmarks.hpp"

#include <nlohmann/json.hpp>

#include <unordered_set>
#include <utility>

#include "lib/files/file_io.hpp"

namespace ovd::commands {
namespace {

using Json = nlohmann::json;

// Far above any real bookmark file; bounds memory on a strange one.
constexpr std::uint64_t kMaxFileBytes = 64 * 1024 * 1024;

struct Root {
  const char* key;
  const char* display;
};
constexpr Root kRoots[] = {
    {"bookmark_bar", "Bookmarks bar"},
    {"other", "Other bookmarks"},
    {"synced", "Mobile bookmarks"},
};

std::string text_member(const Json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool is_web_address(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

std::string joined(const std::vector<std::string>& names) {
  std::string path;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) path += " / ";
    path += names[i];
  }
  return path;
}

// Depth first, children in file order; an explicit stack, so a deeply nested
// file cannot exhaust the thread's stack. The folder path is kept as one
// name per level and joined only for a bookmark, so a deep file costs time
// in proportion to its size.
void collect_bookmarks(const Json& root, std::string folder, const std::string& browser, std::vector<Bookmark>& out) {
  std::vector<std::string> names{std::move(folder)};
  std::vector<std::pair<const Json*, std::size_t>> stack{{&root, 1}};  // a node and the levels of names above it
  while (!stack.empty()) {
    const auto [node, level] = stack.back();
    stack.pop_back();
    names.resize(level);
    if (!node->is_object()) continue;
    auto type = node->find("type");
    if (type == node->end() || !type->is_string()) continue;
    if (*type == "folder") {
      auto children = node->find("children");
      if (children == node->end() || !children->is_array()) continue;
      names.push_back(text_member(*node, "name"));
      for (auto it = children->rbegin(); it != children->rend(); ++it) stack.emplace_back(&*it, level + 1);
    } else if (*type == "url") {
      std::string url = text_member(*node, "url");
      if (!is_web_address(url)) continue;
      std::string name = text_member(*node, "name");
      out.push_back({name.empty() ? url : std::move(name), std::move(url), joined(names), browser});
    }
  }
}

}  // namespace

void read_bookmarks_file(const platform::BookmarkSource& source, std::vector<Bookmark>& out) {
  // Opened non-blocking and bounded, so a FIFO or a huge file in its place
  // cannot hang the call or exhaust memory.
  auto text = files::read_regular_text(source.file, files::Links::kFollow, kMaxFileBytes);
  if (!text) return;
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

Result<std::vector<Bookmark>> read_browser_bookmarks(const NoArgs&) {
  auto sources = platform::bookmark_sources();
  if (!sources) return std::move(sources).take_error();
  return read_bookmarks(*sources);
}

}  // namespace ovd::commands

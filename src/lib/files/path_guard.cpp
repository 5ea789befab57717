#include "lib/files/path_guard.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "lib/text.hpp"

namespace ovd::files {
namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

bool is_drive_root(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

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
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// The target of a symbolic link, or nullopt when path is none.
std::optional<std::string> link_target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
  std::vector<char> buf(PATH_MAX);
  const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

// Splits on "/" only: the file system's own separator.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i > start) out.push_back(path.substr(start, i - start));
  }
  return out;
}

// root + "/" + parts[from, to) joined by "/".
std::string join_components(std::string_view root, const std::vector<std::string_view>& parts, std::size_t from,
                            std::size_t to) {
  std::string out(root);
  for (std::size_t k = from; k < to; ++k) {
    if (out.empty() || out.back() != '/') out += '/';
    out.append(parts[k]);
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::string absolute_form(std::string_view path, std::string_view cwd) {
  if (path.size() >= 4 && is_sep(path[0]) && is_sep(path[1]) && (path[2] == '?' || path[2] == '.') &&
      is_sep(path[3])) {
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
  if (!segments.empty() && !path.empty() && is_sep(path.back())) out += '/';
  return out;
}

bool matches_prefixes(std::string_view path, std::string_view cwd, PrefixList prefixes) {
  const std::string as_sent = text::to_utf8_lossy(path);
  if (has_prefix(text::lower_case(as_sent), prefixes)) return true;
  return has_prefix(text::lower_case(absolute_form(as_sent, cwd)), prefixes);
}

bool settles_prefixes(std::string_view path, std::string_view cwd, PrefixList prefixes) {
  std::size_t longest = 0;
  for (std::string_view prefix : prefixes) longest = std::max(longest, prefix.size());
  const std::string as_sent = text::lower_case(text::to_utf8_lossy(path));
  const std::string absolute = text::lower_case(absolute_form(text::to_utf8_lossy(path), cwd));
  return as_sent.size() >= longest && absolute.size() >= longest && !has_prefix(as_sent, prefixes) &&
         !has_prefix(absolute, prefixes);
}

std::string current_dir() {
  std::vector<char> buf(PATH_MAX);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool is_system_protected_path(std::string_view path) {
  return matches_prefixes(path, current_dir(), kProtectedPrefixes);
}

std::optional<std::string> canonical_location(std::string_view path) {
  std::string current = path.empty() || path[0] != '/' ? current_dir() + "/" + std::string(path) : std::string(path);
  // Each round resolves the longest existing ancestor; a "." or ".." in the
  // part that does not exist yet is applied to the text and the result
  // resolved again, as a command creating the missing folders would walk it.
  for (int round = 0; round < 40; ++round) {
    const auto parts = components(current);
    std::size_t k = parts.size();
    std::optional<std::string> real;
    for (;; --k) {
      real = real_path(join_components("/", parts, 0, k));
      if (real || k == 0) break;
    }
    if (!real) return std::nullopt;
    if (k < parts.size()) {
      // A dangling link is where a create would land: continue at its target.
      const std::string next = join_components(*real, parts, k, k + 1);
      if (auto target = link_target(next)) {
        const std::string base = (*target)[0] == '/' ? *target : *real + "/" + *target;
        std::string rest = join_components(base, parts, k + 1, parts.size());  // parts view into current
        current = std::move(rest);
        continue;
      }
    }
    bool rest_has_dots = false;
    for (std::size_t j = k; j < parts.size(); ++j) rest_has_dots |= parts[j] == "." || parts[j] == "..";
    if (!rest_has_dots) return join_components(*real, parts, k, parts.size());
    std::vector<std::string> kept;
    for (auto c : components(*real)) kept.emplace_back(c);
    for (std::size_t j = k; j < parts.size(); ++j) {
      if (parts[j] == ".") continue;
      if (parts[j] == "..") {
        if (!kept.empty()) kept.pop_back();
        continue;
      }
      kept.emplace_back(parts[j]);
    }
    current = "/";
    for (std::size_t j = 0; j < kept.size(); ++j) {
      if (j) current += '/';
      current += kept[j];
    }
  }
  return std::nullopt;
}

bool is_protected_location(std::string_view path, PathUse use, PrefixList prefixes) {
  const std::string cwd = current_dir();
  auto refused = [&](std::string_view p) {
    if (matches_prefixes(p, cwd, prefixes)) return true;
    return use == PathUse::kFolder && matches_prefixes(std::string(p) + "/", cwd, prefixes);
  };
  if (refused(path)) return true;
  const auto canonical = canonical_location(path);
  return canonical && refused(*canonical);
}

Result<void> guard_system_path(std::string_view path, PathUse use) {
  if (is_protected_location(path, use)) return fail("Path is in the system-protected list: " + std::string(path));
  return {};
}

Result<void> guard_write_with_dirs(std::string_view path) {
  if (is_protected_location(path, PathUse::kEntry, kWriteRefusalPrefixes)) {
    return fail("Refusing to write into system path: " + std::string(path));
  }
  return {};
}

std::optional<std::string_view> file_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

Result<std::string> check_chat_file(std::string_view path) {
  const std::string shown(path);
  auto canonical = real_path(shown);
  if (!canonical) return os_error("Cannot resolve path ", shown, errno);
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

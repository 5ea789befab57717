/*
 * Reads and writes whole files for the chat page. A path is first turned into a resolved one, by
 * check_chat_file for reads and by resolve_path or guard_write_with_dirs for writes; the file work
 * then uses the resolved path, while error texts quote the path as sent. read_file_bytes and
 * read_text_file_for_chat share read_checked, and the two plain writers share write_checked, so
 * limits and messages stay alike.
 */
#include "lib/commands/file_commands.hpp"

#include "lib/files/file_io.hpp"
#include "lib/files/path_guard.hpp"
#include "lib/files/size_limits.hpp"

namespace ovd::commands {
namespace {

using files::Links;

// Guard, metadata, length limit, then the bounded read of the canonical file.
Result<std::string> read_checked(const std::string& path, std::uint64_t limit, bool text) {
  auto canonical = files::check_chat_file(path);
  if (!canonical) return std::move(canonical).take_error();
  auto st = files::stat_path(*canonical, Links::kResolved);
  if (!st) return os_error("Cannot stat ", path, st.error().text);
  // The length from stat gives the size error before any content is read. The read below gets the
  // same limit again, since the file can grow between the two calls.
  if (auto ok = files::check_file_length(static_cast<std::uint64_t>(st->st_size), limit); !ok) {
    return std::move(ok).take_error();
  }
  auto data = text ? files::read_regular_text(*canonical, Links::kResolved, limit)
                   : files::read_regular_file(*canonical, Links::kResolved, limit);
  if (!data) return os_error("Failed to read file ", path, data.error().text);
  return data;
}

Result<void> write_checked(const std::string& path, std::string_view data) {
  if (auto ok = files::check_file_length(data.size(), files::kWriteLimit); !ok) return std::move(ok).take_error();
  auto resolved = files::resolve_path(path);
  if (!resolved) return std::move(resolved).take_error();
  if (auto w = files::write_regular_file(*resolved, data); !w)
    return os_error("Failed to write ", path, w.error().text);
  return {};
}

}  // namespace

Result<std::string> read_file_content(const PathArgs& a) {
  auto canonical = files::check_chat_file(a.path);
  if (!canonical) return std::move(canonical).take_error();
  // There is no stat step here: the bound goes straight to the reader, so every failure past the
  // guard is reported as "Failed to read file".
  auto text = files::read_regular_text(*canonical, Links::kResolved, files::kWholeReadBound);
  if (!text) return os_error("Failed to read file ", a.path, text.error().text);
  return text;
}

Result<std::vector<std::uint8_t>> read_file_bytes(const PathArgs& a) {
  auto data = read_checked(a.path, files::kReadLimit, false);
  if (!data) return std::move(data).take_error();
  return std::vector<std::uint8_t>(data->begin(), data->end());
}

Result<std::string> read_text_file_for_chat(const PathArgs& a) {
  return read_checked(a.path, files::kChatReadLimit, true);
}

Result<void> write_text_file(const PathTextArgs& a) { return write_checked(a.path, a.contents); }

Result<void> write_binary_file(const PathBytesArgs& a) {
  // The view borrows the bytes of a.contents without copying them, so it is valid only while a
  // lives, which covers the call below.
  const std::string_view data(reinterpret_cast<const char*>(a.contents.data()), a.contents.size());
  return write_checked(a.path, data);
}

Result<void> write_text_file_with_dirs(const PathTextArgs& a) {
  // The content limit runs before the refusal test.
  if (auto ok = files::check_file_length(a.contents.size(), files::kWriteLimit); !ok) {
    return std::move(ok).take_error();
  }
  auto resolved = files::guard_write_with_dirs(a.path);
  if (!resolved) return std::move(resolved).take_error();
  const std::string folder = files::parent_path(*resolved);
  // A stat that fails for any reason, not just a missing folder, leads to the creation attempt,
  // and its error is then the one reported.
  if (!folder.empty() && !files::stat_path(folder, Links::kResolved)) {
    if (auto made = files::make_directories(folder); !made) {
      // The text names the parent as the page wrote it.
      return os_error("Failed to create parent directory ", files::parent_path(a.path), made.error().text);
    }
  }
  if (auto w = files::write_regular_file(*resolved, a.contents); !w) {
    return os_error("Failed to write ", a.path, w.error().text);
  }
  return {};
}

}  // namespace ovd::commands

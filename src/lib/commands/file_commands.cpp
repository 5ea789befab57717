#include "lib/commands/file_commands.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "lib/files/file_io.hpp"
#include "lib/files/path_guard.hpp"
#include "lib/files/size_limits.hpp"

namespace ovd::commands {
namespace {

using files::IoStatus;

// Guard, metadata, length limit, then the bounded read of the canonical file.
Result<std::string> read_checked(const std::string& path, std::uint64_t limit, bool text) {
  auto canonical = files::check_chat_file(path);
  if (!canonical) return std::move(canonical).take_error();
  struct stat st {};
  if (::stat(canonical->c_str(), &st) != 0) return os_error("Cannot stat ", path, errno);
  if (auto ok = files::check_file_length(static_cast<std::uint64_t>(st.st_size), limit); !ok) {
    return std::move(ok).take_error();
  }
  std::string data;
  const IoStatus s =
      text ? files::read_regular_text(*canonical, limit, data) : files::read_regular_file(*canonical, limit, data);
  if (!s.ok()) return files::io_error("Failed to read file ", path, s);
  return data;
}

Result<void> write_checked(const std::string& path, std::string_view data) {
  if (auto ok = files::check_file_length(data.size(), files::kWriteLimit); !ok) return std::move(ok).take_error();
  if (auto s = files::write_regular_file(path, data); !s.ok()) return files::io_error("Failed to write ", path, s);
  return {};
}

std::string json_bytes(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

}  // namespace

Result<std::string> read_file_content(const PathArgs& a) {
  auto canonical = files::check_chat_file(a.path);
  if (!canonical) return std::move(canonical).take_error();
  std::string text;
  if (auto s = files::read_regular_text(*canonical, files::kWholeReadBound, text); !s.ok()) {
    return files::io_error("Failed to read file ", a.path, s);
  }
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
  const std::string_view data(reinterpret_cast<const char*>(a.contents.data()), a.contents.size());
  return write_checked(a.path, data);
}

Result<void> write_text_file_with_dirs(const PathTextArgs& a) {
  // The content limit runs before the refusal test.
  if (auto ok = files::check_file_length(a.contents.size(), files::kWriteLimit); !ok) {
    return std::move(ok).take_error();
  }
  if (auto ok = files::guard_write_with_dirs(a.path); !ok) return std::move(ok).take_error();
  const std::string parent = files::parent_path(a.path);
  struct stat st {};
  if (!parent.empty() && ::stat(parent.c_str(), &st) != 0) {
    if (auto s = files::make_directories(parent); !s.ok()) {
      return files::io_error("Failed to create parent directory ", parent, s);
    }
  }
  if (auto s = files::write_regular_file(a.path, a.contents); !s.ok()) {
    return files::io_error("Failed to write ", a.path, s);
  }
  return {};
}

Result<std::string> read_file_content(const ArgReader& args, AppHandle&) {
  auto a = read_path_args(args);
  if (!a) return std::move(a).take_error();
  return answer_with(read_file_content(*a), json_text);
}

Result<std::string> read_file_bytes(const ArgReader& args, AppHandle&) {
  auto a = read_path_args(args);
  if (!a) return std::move(a).take_error();
  return answer_with(read_file_bytes(*a), json_bytes);
}

Result<std::string> read_text_file_for_chat(const ArgReader& args, AppHandle&) {
  auto a = read_path_args(args);
  if (!a) return std::move(a).take_error();
  return answer_with(read_text_file_for_chat(*a), json_text);
}

Result<std::string> write_text_file(const ArgReader& args, AppHandle&) {
  auto a = read_path_text_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(write_text_file(*a));
}

Result<std::string> write_text_file_with_dirs(const ArgReader& args, AppHandle&) {
  auto a = read_path_text_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(write_text_file_with_dirs(*a));
}

Result<std::string> write_binary_file(const ArgReader& args, AppHandle&) {
  auto a = read_path_bytes_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(write_binary_file(*a));
}

}  // namespace ovd::commands

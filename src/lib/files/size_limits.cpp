/*
 * Compares byte counts with inclusive limits and returns either an empty success or an error that
 * states the length, touching no file itself.
 */
#include "lib/files/size_limits.hpp"

#include <string>

namespace ovd::files {

Result<void> check_file_length(std::uint64_t length, std::uint64_t limit) {
  if (length <= limit) return {};
  return fail("File too large (" + std::to_string(length) + " bytes, limit " + std::to_string(limit) + ")");
}

Result<void> check_content_length(std::uint64_t length) {
  if (length <= kWriteLimit) return {};
  return fail("Content too large (" + std::to_string(length) + " bytes)");
}

}  // namespace ovd::files

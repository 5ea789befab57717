// The path-text rules of the guards, which open nothing: the absolute form,
// the prefix tests, and the promise a walk relies on: once a folder
// settles, no path below it can match.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "lib/files/file_io.hpp"
#include "lib/files/path_guard.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovd::files;
  ovd::fuzz::Input in(data, size);
  const std::string cwd = "/" + std::string(in.text());
  const std::string name(in.text());
  const std::string path(in.rest());
  (void)check_path_text(path);
  (void)absolute_form(path, cwd);
  (void)file_extension(path);
  (void)parent_path(path);
  (void)holds_listed_folder(path, cwd, kProtectedPrefixes);
  const bool matches = matches_prefixes(path, cwd, kProtectedPrefixes);
  if (settles_prefixes(path, cwd, kProtectedPrefixes)) {
    if (matches) ovd::fuzz::broken("a settled folder is not itself refused");
    if (name.find_first_of("/\\") == std::string::npos && !name.empty() &&
        matches_prefixes(join_path(path, name), cwd, kProtectedPrefixes))
      ovd::fuzz::broken("nothing below a settled folder is refused");
  }
  return 0;
}

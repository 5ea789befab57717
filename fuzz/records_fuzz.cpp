// The records' JSON writers on texts of any bytes (paths from the disk may
// not be UTF-8): every answer is valid JSON in valid UTF-8.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "lib/records.hpp"
#include "lib/text.hpp"

namespace {

void check(const std::string& answer) {
  if (!ovd::text::is_valid_utf8(answer)) ovd::fuzz::broken("answers are UTF-8");
  if (nlohmann::json::parse(answer, nullptr, false).is_discarded()) ovd::fuzz::broken("answers are JSON");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const std::string a(in.text()), b(in.text()), c(in.text());
  const std::uint8_t n = in.byte();
  check(ovd::write_answer(a));
  check(ovd::write_answer(std::optional<std::string>(b)));
  check(ovd::write_answer(std::vector<std::string>{a, b, c}));
  check(ovd::write_answer(std::vector<std::uint8_t>(a.begin(), a.end())));
  const bool f1 = (n & 1) != 0, f2 = (n & 2) != 0, f3 = (n & 4) != 0;
  check(ovd::write_answer(ovd::FileInfo{a, f1, f2, f3, n, ovd::format_file_time(n - 128), f1 && f2}));
  check(ovd::write_answer(std::vector<ovd::DirEntry>{{a, b, f1, n, std::nullopt}, {c, a, false, 0, "@1"}}));
  check(ovd::write_answer(std::vector<ovd::SearchMatch>{{a, n, b}}));
  check(ovd::write_answer(std::vector<ovd::Bookmark>{{a, b, c, a}}));
  check(ovd::write_answer(ovd::HttpResult{n, a, {{b, c}}}));
  check(ovd::write_answer(ovd::OidcCallbackResult{c}));
  return 0;
}

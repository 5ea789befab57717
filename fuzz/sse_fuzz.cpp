// The chat stream's SSE splitter: no crash, and the items do not depend on
// how the body was cut into pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "lib/net/sse.hpp"
#include "lib/text.hpp"

namespace {

// Feeds one fresh splitter consecutive slices of the body, the last possibly shorter, so state
// carries over between pushes. piece must not be 0, or the loop would never advance.
std::vector<ovd::net::SseItem> split(std::string_view body, std::size_t piece) {
  ovd::net::SseLineSplitter splitter;
  std::vector<ovd::net::SseItem> items;
  for (std::size_t at = 0; at < body.size(); at += piece) splitter.push(body.substr(at, piece), items);
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  // From 1 to 16: a first byte of 35 gives 35 % 16 + 1 = 4.
  const std::size_t piece = in.byte() % 16 + 1;
  const auto body = in.rest();
  const auto whole = split(body, body.size() + 1);
  const auto pieces = split(body, piece);
  // Must precede the loop, which indexes pieces by whole's size; broken() does not return.
  if (whole.size() != pieces.size()) ovd::fuzz::broken("as many items whatever the pieces");
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (whole[i].kind != pieces[i].kind || whole[i].data != pieces[i].data)
      ovd::fuzz::broken("the same items whatever the pieces");
    // Checking whole is enough, since pieces[i].data is known to be equal here.
    if (!ovd::text::is_valid_utf8(whole[i].data)) ovd::fuzz::broken("chunks are UTF-8");
  }
  return 0;
}

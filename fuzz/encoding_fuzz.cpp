// The character-set decoders: any bytes in any encoding decode to valid
// UTF-8, and the streaming UTF-8 decoder agrees with the whole-input one
// however the bytes are cut.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "lib/net/encoding.hpp"
#include "lib/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const auto label = in.text();
  const std::size_t piece = in.byte() % 8 + 1;
  const auto bytes = in.rest();
  const auto encoding = ovd::net::encoding_for_label(label).value_or(ovd::net::Encoding::kUTF8);
  (void)ovd::net::encoding_name(encoding);
  if (!ovd::text::is_valid_utf8(ovd::net::decode(bytes, encoding))) ovd::fuzz::broken("decode gives UTF-8");
  if (!ovd::text::is_valid_utf8(ovd::net::decode_without_bom(bytes, encoding)))
    ovd::fuzz::broken("decode_without_bom gives UTF-8");
  ovd::net::Utf8StreamDecoder stream;
  std::string streamed;
  for (std::size_t at = 0; at < bytes.size(); at += piece) stream.push(bytes.substr(at, piece), streamed);
  stream.finish(streamed);
  if (streamed != ovd::net::decode_without_bom(bytes, ovd::net::Encoding::kUTF8))
    ovd::fuzz::broken("the stream decoder matches the whole-input decoder");
  if (ovd::text::to_utf8_lossy(bytes) != streamed) ovd::fuzz::broken("the lossy conversion matches the decoder");
  return 0;
}

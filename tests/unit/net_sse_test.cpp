// SSE line splitting across received pieces.
#include <gtest/gtest.h>

#include "lib/net/sse.hpp"

namespace ovd::net {
namespace {

// "c:<text>" per chunk and "done", over the pieces in order.
std::vector<std::string> split(const std::vector<std::string>& pieces) {
  // One splitter serves all the pieces, since an unfinished line has to survive from one push to
  // the next.
  SseLineSplitter splitter;
  std::vector<SseItem> items;
  for (const auto& p : pieces) splitter.push(p, items);
  std::vector<std::string> out;
  // Every kind but kDone is printed as a chunk, kTooLong included, so the test for over-long lines
  // looks at the items directly.
  for (const auto& i : items) out.push_back(i.kind == SseItem::Kind::kDone ? "done" : "c:" + i.data);
  return out;
}

using V = std::vector<std::string>;

// A line counts once its line feed arrives. It is trimmed first and must then start with "data: ",
// space included. So "data:   x  " loses its trailing spaces and the six-character prefix, leaving
// "  x", while "data: " shrinks to "data:" and yields nothing.
TEST(NetSse, line_table) {
  struct Case {
    const char* name;
    V pieces;
    V expected;
  };
  const Case cases[] = {
      {"lf", {"data: a\n\ndata: b\ndata: [DONE]\n"}, {"c:a", "c:b", "done"}},
      {"crlf", {"data: a\r\n\r\ndata: b\r\ndata: [DONE]\r\n"}, {"c:a", "c:b", "done"}},
      {"no space after colon", {"data:{\"x\":1}\n"}, {}},
      {"spaces kept after the prefix, trailing ones trimmed", {"data:   x  \n"}, {"c:  x"}},
      {"event, id, retry and comment lines", {"event: message\nid: 7\nretry: 10\n: keep-alive\ndata: y\n"}, {"c:y"}},
      {"last line without lf", {"data: a\ndata: b"}, {"c:a"}},
      {"done then more in the same piece", {"data: a\ndata: [DONE]\ndata: b\n"}, {"c:a", "done"}},
      {"done then more pieces", {"data: [DONE]\n", "data: b\n"}, {"done"}},
      {"line split across pieces", {"da", "ta: he", "llo\n"}, {"c:hello"}},
      {"crlf split between pieces", {"data: a\r", "\ndata: b\n"}, {"c:a", "c:b"}},
      {"two-byte character split", {"data: \xC3", "\xA6\n"}, {"c:\xC3\xA6"}},
      {"four-byte character split thrice", {"data: \xF0", "\x9F", "\x98", "\x80\n"}, {"c:\xF0\x9F\x98\x80"}},
      {"invalid byte",
       {"data: a\xFF"
        "b\n"},
       {"c:a\xEF\xBF\xBD"
        "b"}},
      {"truncated sequence before lf", {"data: \xE2\x82\n"}, {"c:\xEF\xBF\xBD"}},
      {"indented line", {"   data: z\n"}, {"c:z"}},
      {"unicode spaces trimmed",
       {"\xE3\x80\x80"
        "data: z\xC2\xA0\n"},
       {"c:z"}},
      {"done with spaces around", {"  data: [DONE]  \n"}, {"done"}},
      {"done lookalike", {"data: [DONE] x\n", "data:[DONE]\n"}, {"c:[DONE] x"}},
      {"bare data", {"data:\ndata: \n"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.pieces), c.expected) << c.name;
}

TEST(NetSse, every_split_point_gives_the_same_items) {
  const std::string body = "data: {\"a\":\"\xC3\xA6\xE2\x82\xAC\"}\r\n\r\n: c\ndata: b\ndata: [DONE]\n";
  const V whole = split({body});
  // Starts at 1 and stops before the end so that both halves hold something. The cuts also fall
  // inside the CRLF pairs, the two multi-byte characters and the [DONE] marker.
  for (std::size_t i = 1; i < body.size(); ++i) {
    EXPECT_EQ(split({body.substr(0, i), body.substr(i)}), whole) << "split at " << i;
  }
  SseLineSplitter s;
  std::vector<SseItem> items;
  // The view points at a loop variable that changes with the next byte, so the splitter has to
  // copy whatever it keeps.
  for (char ch : body) s.push(std::string_view(&ch, 1), items);
  EXPECT_EQ(items.size(), 3u);
  EXPECT_TRUE(s.done());
}

// A line is bounded: the splitter never holds more than the limit, and a
// server that sends more without a line feed ends the stream.
TEST(NetSse, a_line_over_16_mib_ends_the_stream) {
  auto feed = [](std::size_t line_bytes) {
    SseLineSplitter s;
    std::vector<SseItem> items;
    // The six characters of "data: " count towards the line's length, the line feed does not.
    std::string line = "data: " + std::string(line_bytes - 6, 'x');
    // Pieces of 1 MiB: a line at the limit takes 16 of them, and one byte more adds a 17th piece
    // of a single byte.
    for (std::size_t at = 0; at < line.size(); at += 1 << 20) s.push(std::string_view(line).substr(at, 1 << 20), items);
    s.push("\ndata: next\n", items);
    return items;
  };
  const auto exact = feed(kMaxLineBytes);
  ASSERT_EQ(exact.size(), 2u);
  EXPECT_EQ(exact[0].data.size(), kMaxLineBytes - 6);
  EXPECT_EQ(exact[1].data, "next");
  const auto over = feed(kMaxLineBytes + 1);
  // The kTooLong item carries the message as its data and is the last one: "next", pushed after
  // it, is dropped.
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].kind, SseItem::Kind::kTooLong);
  EXPECT_EQ(over[0].data, "a line of the event stream is longer than 16777216 bytes");
}

}  // namespace
}  // namespace ovd::net

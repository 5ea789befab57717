// The message reader against the library's parse, which it stands in for:
// byte lists of the commands that take them read as binary values, every
// other value, message and invalid text exactly as the library reads it.
#include "webhost/core/message_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json_same.hpp"

namespace ovd::webhost {
namespace {

using nlohmann::json;
using ovd::testing::same_json;

// Names the one pair of command and argument whose list of numbers may become a binary value. For
// other pairs it answers false, and their lists stay ordinary arrays.
const ByteListFields kBytes = [](std::string_view cmd, std::string_view key) {
  return cmd == "write_binary_file" && key == "contents";
};

// With exceptions turned off, invalid text gives a discarded value instead of a throw, so that
// refusals can be compared in the same way as values.
json library(std::string_view text) { return json::parse(text, nullptr, false); }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. For anything but a
// binary it returns an empty list rather than let get_binary throw, and the EXPECT still fails the
// test where an empty list is what the case wants.
std::vector<std::uint8_t> bytes_at_contents(const json& message) {
  const auto& v = message.at("args").at("contents");
  EXPECT_TRUE(v.is_binary()) << message.dump();
  return v.is_binary() ? std::vector<std::uint8_t>(v.get_binary()) : std::vector<std::uint8_t>{};
}

TEST(MessageJson, plain_byte_lists_of_byte_list_arguments_are_bytes) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;
  };
  // The lists include the empty one, both ends of the range 0 to 255, numbers of one to three
  // digits and whitespace around the commas. Where args comes before cmd, the list is met before
  // the command is known, so its kind cannot be settled on first sight. With a repeated key, a
  // decision made on the first one would be wrong.
  const Case cases[] = {
      {R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[37,80,68,70]}})", {37, 80, 68, 70}},
      {R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[]}})", {}},
      {R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[ ]}})", {}},
      {R"({"cmd":"write_binary_file","args":{"contents":[0,9,10,99,100,255],"path":"a.pdf"}})",
       {0, 9, 10, 99, 100, 255}},
      {"{ \"cmd\" : \"write_binary_file\" ,\n \"args\" : { \"path\" : \"a.pdf\" , \"contents\" : [ 1 ,\t2\r\n, 3 ] } "
       "}\n",
       {1, 2, 3}},
      // The order of the members does not matter, nor other members.
      {R"({"args":{"contents":[7],"path":"a.pdf"},"id":4,"cmd":"write_binary_file","window":"main"})", {7}},
      // The last of a repeated key counts, as in the library's object.
      {R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1],"contents":[2,3]}})", {2, 3}},
      {R"({"cmd":"x","cmd":"write_binary_file","args":{"path":"a.pdf","contents":[4]}})", {4}},
      {R"({"cmd":"write_binary_file","args":{"contents":"no"},"args":{"path":"a.pdf","contents":[5]}})", {5}},
      // Escapes and other letters in the other members.
      {R"({"cmd":"write_binary_file","args":{"path":"f\u00f8r \"x\"\\y.pdf","contents":[6]}})", {6}},
      {"{\"cmd\":\"write_binary_file\",\"args\":{\"path\":\"f\xC3\xB8r.pdf\",\"contents\":[8]}}", {8}},
  };
  for (const auto& c : cases) {
    const json message = parse_message(c.text, kBytes);
    // Stops here for a discarded message, because at() on it would throw and hide which text was
    // at fault.
    ASSERT_TRUE(message.is_object()) << c.text;
    EXPECT_EQ(bytes_at_contents(message), c.bytes) << c.text;
    // Everything else as the library reads it.
    json expected = library(c.text);
    json got = message;
    // A binary value and an array differ in type even when they hold the same numbers. The one
    // intended difference is therefore replaced by the library's own array, and what remains has
    // to match member for member.
    got["args"]["contents"] = expected["args"]["contents"];
    EXPECT_TRUE(same_json(got, expected)) << c.text;
  }
}

TEST(MessageJson, every_other_message_is_the_library_parse) {
  // One unfit element keeps the whole list an array: in [1,256] the 1 would fit but 256 is above
  // 255. The forms -0, 1.0 and 1e2 have values in range, yet the library stores them as a signed
  // integer or as floating point, which bytes would lose. The number with 21 zeros is beyond 64
  // bits and becomes floating point as well. Among the invalid texts many hold a perfect list and
  // break only later, so a list already read must not save the message.
  const char* cases[] = {
      // Lists that are not plain byte lists: the argument reader's refusals.
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,256]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1000000000000000000000]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[-1]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[-0]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1.5]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1.0]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1e2]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[2E0]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":["1"]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[null]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[true]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[[1]]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[{"a":1}]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":"%PDF"}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":null}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf"}})",
      R"({"cmd":"write_binary_file","args":[]})",
      R"({"cmd":"write_binary_file"})",
      R"({"cmd":7,"args":{"path":"a.pdf","contents":[1]}})",
      // Other commands and other members keep their lists of numbers.
      R"({"cmd":"plugin:sql|execute","args":{"db":"sqlite:x.db","query":"x","values":[1,2,3]}})",
      R"({"cmd":"write_text_file","args":{"path":"a.txt","contents":[1,2]}})",
      R"({"cmd":"write_binary_file","args":{"path":[1,2],"contents":"x"}})",
      R"({"cmd":"write_binary_file","args":{"path":"a","other":[1,2]}})",
      R"({"cmd":"emit","args":{"event":"e","payload":{"contents":[1,2]}}})",
      // Invalid JSON: discarded, as the library discards it.
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[01]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[,1]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1 2]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]}}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]},})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2],}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf" "contents":[1,2]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]}} x)",
      R"({"cmd":"write_binary_file","args":{"path":a.pdf,"contents":[1,2]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents"[1,2]}})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]},"x":tru})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]},"x":"\q"})",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]},"x":"\ud800"})",
      "{\"cmd\":\"write_binary_file\",\"args\":{\"path\":\"\x01\",\"contents\":[1,2]}}",
      "{\"cmd\":\"write_binary_file\",\"args\":{\"path\":\"\xC3\",\"contents\":[1,2]}}",
      "{\"cmd\":\"write_binary_file\",\"args\":{\"path\":\"a\",\"contents\":\xEF\xBB\xBF[1,2]}}",
      // The digit 1 as \x31: a plain 1 would extend the escape before it.
      "{\"cmd\":\"write_binary_file\",\"args\":{\"path\":\"a\",\"x\":\xEF\xBB\xBF\x31,\"contents\":[1,2]}}",
      "\xEF\xBB\xBF{\"cmd\":\"write_binary_file\",\"args\":{\"path\":\"a\",\"contents\":[1,2]}}",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2])",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2)",
      R"({"cmd":"write_binary_file","args":{"path":"a.pdf,"contents":[1,2]}})",
      R"([{"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]}}])",
      "",
      " ",
      "null",
      "{}",
  };
  for (const char* text : cases) {
    // The expected value comes from the library at run time, so a new case needs only its text.
    // Valid and invalid texts share this loop because two discarded results count as the same.
    const json got = parse_message(text, kBytes);
    EXPECT_TRUE(same_json(got, library(text)))
        << text << "\n  read " << (got.is_discarded() ? "discarded" : got.dump());
  }
}

TEST(MessageJson, without_byte_list_fields_it_is_the_library_parse) {
  // The list would qualify under kBytes, so it is the missing or refusing predicate that keeps it
  // an array. The nullptr form has to work without a call, as there is nothing to call.
  const char* text = R"({"cmd":"write_binary_file","args":{"path":"a.pdf","contents":[1,2]}})";
  EXPECT_TRUE(same_json(parse_message(text, nullptr), library(text)));
  EXPECT_TRUE(same_json(parse_message(text, [](std::string_view, std::string_view) { return false; }), library(text)));
}

TEST(MessageJson, a_megabyte_of_bytes_reads_back_byte_for_byte) {
  // 1 << 20 is 1048576 elements. With one to three digits and a comma for each, the text is
  // between 2 and 4 megabytes long.
  std::vector<std::uint8_t> bytes(1 << 20);
  std::string text = R"({"cmd":"write_binary_file","args":{"path":"big.pdf","contents":[)";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Spreads the values over the byte range without a simple count: i = 1 gives 131 >> 3 = 16, i
    // = 2 gives 32, and i = 16 gives 262, which the cast cuts to 6. A lost or shifted run of
    // elements would show in the comparison.
    bytes[i] = static_cast<std::uint8_t>((i * 131) >> 3);
    // The comma goes before each element but the first, since a trailing one would make the text
    // invalid JSON.
    if (i) text += ',';
    text += std::to_string(bytes[i]);
  }
  text += "]}}";
  EXPECT_EQ(bytes_at_contents(parse_message(text, kBytes)), bytes);
}

}  // namespace
}  // namespace ovd::webhost

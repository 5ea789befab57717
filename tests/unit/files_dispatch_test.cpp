// The file commands through the dispatcher: argument reading and answers.
#include <gtest/gtest.h>

#include <string>

#include "command_answer.hpp"
#include "files_fixture.hpp"
#include "lib/dispatch.hpp"
#include "lib/files/size_limits.hpp"
#include "no_app.hpp"
#include "webhost/core/message_json.hpp"

namespace ovd {
namespace {

using testing::NoApp;

// Sends file commands by name with JSON arguments through the dispatcher and checks the answer
// together with the files left behind. An answer says whether the name was known, whether the
// command succeeded, and the result as JSON text or the error as plain text. The derived fixture
// further down starts one step earlier, from the message text, and hands the parsed arguments to
// the same call(). That way byte lists are tested both as ordinary JSON arrays and as the message
// reader delivers them.
class FileDispatch : public ovd::testing::TempDirTest {
 protected:
  // Waits for the answer, so a test may look at the files as soon as this returns.
  testing::DispatchAnswer call(const std::string& cmd, nlohmann::json args) {
    return testing::dispatch_and_wait(cmd, std::move(args), app_);
  }
  NoApp app_;
};

TEST_F(FileDispatch, names_are_matched_exactly) {
  put(at("a.txt"), "a");
  // Another case or a trailing space makes the name unknown, which shows as not handled rather
  // than as an error.
  EXPECT_FALSE(call("FS_READ_FILE", {{"path", "a.txt"}}).handled);
  EXPECT_FALSE(call("fs_read_file ", {{"path", "a.txt"}}).handled);
  const auto served = call("fs_read_file", {{"path", "a.txt"}, {"extra", 1}});  // extra members ignored
  EXPECT_TRUE(served.handled);
  EXPECT_TRUE(served.ok);
  EXPECT_EQ(served.text, "\"a\"");
}

TEST_F(FileDispatch, argument_errors_stop_the_call_before_any_effect) {
  // The source exists, so the move and the copy below can fail only because of their arguments.
  put(at("src.txt"), "s");
  struct Case {
    const char* cmd;
    nlohmann::json args;
    const char* error;
  };
  // The wording separates two faults. A number of the right type but out of range is an invalid
  // value, such as -1 for u32, while 1.5 or a string is an invalid type. Each row has exactly one
  // fault, so the text does not depend on the order in which arguments are read.
  const Case cases[] = {
      {"fs_move",
       {{"src", "src.txt"}},
       "invalid args `dst` for command `fs_move`: command fs_move missing required key dst"},
      {"fs_copy",
       {{"dst", "copy.txt"}},
       "invalid args `src` for command `fs_copy`: command fs_copy missing required key src"},
      {"fs_read_file",
       {{"path", 42}},
       "invalid args `path` for command `fs_read_file`: invalid type: integer `42`, expected a string"},
      {"fs_read_file",
       {{"path", nullptr}},
       "invalid args `path` for command `fs_read_file`: invalid type: null, expected a string"},
      {"fs_list_directory",
       {{"path", "."}, {"maxDepth", -1}},
       "invalid args `maxDepth` for command `fs_list_directory`: invalid value: integer `-1`, expected u32"},
      {"fs_list_directory",
       {{"path", "."}, {"maxDepth", 1.5}},
       "invalid args `maxDepth` for command `fs_list_directory`: invalid type: floating point `1.5`, expected u32"},
      {"fs_list_directory",
       {{"path", "."}, {"recursive", "yes"}},
       "invalid args `recursive` for command `fs_list_directory`: invalid type: string \"yes\", expected a boolean"},
      {"fs_search_files",
       {{"root", "."}, {"pattern", "x"}, {"maxResults", -1}},
       "invalid args `maxResults` for command `fs_search_files`: invalid value: integer `-1`, expected u64"},
      {"fs_search_content",
       {{"root", "."}, {"query", "x"}, {"extensions", "md"}},
       "invalid args `extensions` for command `fs_search_content`: invalid type: string \"md\", expected a sequence"},
      // Parsed as the page's call arrives: positive numbers are unsigned.
      {"write_binary_file", nlohmann::json::parse(R"({"path":"out.pdf","contents":[1,256]})"),
       "invalid args `contents` for command `write_binary_file`: invalid value: integer `256`, expected u8"},
      {"fs_write_file",
       {{"path", "out.txt"}},
       "invalid args `contents` for command `fs_write_file`: command fs_write_file missing required key contents"},
      {"fs_edit_block",
       {{"path", "src.txt"}, {"oldText", "s"}},
       "invalid args `newText` for command `fs_edit_block`: command fs_edit_block missing required key newText"},
  };
  for (const auto& c : cases) {
    const auto a = call(c.cmd, c.args);
    // The name was found, so the call counts as handled even though its arguments were refused.
    EXPECT_TRUE(a.handled);
    EXPECT_FALSE(a.ok) << c.cmd;
    EXPECT_EQ(a.text, c.error) << c.cmd;
  }
  EXPECT_EQ(get(at("src.txt")), "s");
  EXPECT_FALSE(exists(at("copy.txt")));
  // The list was [1,256]. Its first element is valid, yet no file appears, so the whole list is
  // read before anything is written.
  EXPECT_FALSE(exists(at("out.pdf")));
  EXPECT_FALSE(exists(at("out.txt")));
}

TEST_F(FileDispatch, optional_arguments_take_their_defaults_when_absent_or_null) {
  put(at("d/sub/x.txt"), "x");
  const auto only_path = call("fs_list_directory", {{"path", "d"}});
  ASSERT_TRUE(only_path.ok) << only_path.text;
  // The one entry is the folder sub; the file inside it is not listed.
  EXPECT_EQ(nlohmann::json::parse(only_path.text).size(), 1u);  // not recursive
  const auto null_recursive = call("fs_list_directory", {{"path", "d"}, {"recursive", nullptr}, {"maxDepth", nullptr}});
  ASSERT_TRUE(null_recursive.ok);
  // Null for both options gives the very same text as leaving them out.
  EXPECT_EQ(null_recursive.text, only_path.text);
  const auto recursive = call("fs_list_directory", {{"path", "d"}, {"recursive", true}});
  ASSERT_TRUE(recursive.ok);
  // Now there are two entries, sub and the file x.txt in it.
  EXPECT_EQ(nlohmann::json::parse(recursive.text).size(), 2u);
  // The pattern "X" finds x.txt, so names are matched without regard to case. The result starts
  // with the root as it was given, "d", not with an absolute path.
  const auto names = call("fs_search_files", {{"root", "d"}, {"pattern", "X"}, {"maxResults", nullptr}});
  ASSERT_TRUE(names.ok);
  EXPECT_EQ(names.text, R"(["d/sub/x.txt"])");
  const auto lines = call("fs_search_content", {{"root", "d"}, {"query", "x"}, {"extensions", nullptr}});
  ASSERT_TRUE(lines.ok);
  // Line numbers start at 1.
  EXPECT_EQ(lines.text, R"([{"path":"d/sub/x.txt","line":1,"content":"x"}])");
}

TEST_F(FileDispatch, answers_are_json_values) {
  put(at("ten.txt"), "0123456789");
  // A copy answers the number of bytes copied, here the ten digits.
  EXPECT_EQ(call("fs_copy", {{"src", "ten.txt"}, {"dst", "copy.txt"}}).text, "10");
  EXPECT_EQ(call("fs_append_file", {{"path", "copy.txt"}, {"contents", "!"}}).text, "null");
  const auto info = call("fs_get_info", {{"path", "copy.txt"}});
  ASSERT_TRUE(info.ok);
  const auto j = nlohmann::json::parse(info.text);
  // Ten bytes copied and one appended make 11, which shows that the append kept the old content.
  EXPECT_EQ(j["size"], 11);
  EXPECT_EQ(j["is_file"], true);
  const auto refused = call("fs_delete_path", {{"path", "C:\\Windows\\x"}});
  EXPECT_FALSE(refused.ok);
  // Errors are plain text: no quotes around them, and the backslashes are not doubled as JSON
  // would have them.
  EXPECT_EQ(refused.text, "Path is in the system-protected list: C:\\Windows\\x");
  // Numbers built in code (signed in the JSON value) read like parsed ones.
  EXPECT_EQ(call("write_binary_file", {{"path", "b.pdf"}, {"contents", {0, 1, 255}}}).text, "null");
  // The length is given because the first byte is zero, which would end a plain C string at once.
  EXPECT_EQ(get(at("b.pdf")), std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(call("write_binary_file", {{"path", "c.pdf"}, {"contents", {300}}}).text,
            "invalid args `contents` for command `write_binary_file`: invalid value: integer `300`, expected u8");
  const auto bytes = call("read_file_bytes", {{"path", "missing.pdf"}});
  EXPECT_FALSE(bytes.ok);
  EXPECT_EQ(bytes.text, "Cannot resolve path missing.pdf: No such file or directory");
}

// A call as its message text arrives: read by the message reader with the
// table's byte-list fields, as the web view and the harness read it.
class MessageDispatch : public FileDispatch {
 protected:
  // Takes the way of a real message: parse the text, then dispatch cmd with args. The predicate
  // tells the reader which fields to read as byte lists. Text that is not an object with args
  // gives a default answer and runs no command.
  testing::DispatchAnswer send(const std::string& text) {
    auto message = webhost::parse_message(text, reads_byte_list);
    if (!message.is_object() || !message.contains("args")) return {};
    return call(message["cmd"].get<std::string>(), std::move(message["args"]));
  }
  // The list is pasted in as raw text, so a test controls its exact spelling. Spaces, line breaks
  // or 1e2 would be lost if the list were built as a JSON value. The path goes through dump() to
  // be quoted and escaped.
  std::string binary(const std::string& path, const std::string& list) {
    return R"({"cmd":"write_binary_file","args":{"path":)" + nlohmann::json(at(path)).dump() + R"(,"contents":)" +
           list + "}}";
  }
};

TEST_F(MessageDispatch, only_byte_list_arguments_of_the_table_are_byte_lists) {
  EXPECT_TRUE(reads_byte_list("write_binary_file", "contents"));
  // Tries every command of the table with six keys, and just one pair may say yes. The key alone
  // is not enough: fs_write_file also has contents, but there it is text.
  for (const auto& spec : command_table())
    for (const char* key : {"path", "contents", "text", "values", "src", "dst"})
      EXPECT_EQ(reads_byte_list(spec.name, key),
                spec.name == "write_binary_file" && std::string_view(key) == "contents")
          << spec.name << " " << key;
  // A command that is not in the table has no byte lists, even under the key that works elsewhere.
  EXPECT_FALSE(reads_byte_list("nope", "contents"));
}

TEST_F(MessageDispatch, byte_lists_in_the_message_write_their_bytes_or_keep_their_refusals) {
  struct Case {
    const char* list;
    const char* error;  // nullptr: written
    // Compared only for the rows that are written.
    std::string bytes;
  };
  using namespace std::string_literals;
  // The refusals must read as they do for ordinary JSON arrays, so the faster reading stays
  // invisible to the page. 1e2 is a whole number in value but is parsed as floating point, so it
  // is refused and shown as 100.0. The s suffix keeps the zero byte in the expected content.
  const Case cases[] = {
      {"[37,80,68,70]", nullptr, "%PDF"},
      {"[]", nullptr, ""},
      {"[ 0 , 1 ,\n255 ]", nullptr, "\x00\x01\xFF"s},
      {"[1,256]", "invalid args `contents` for command `write_binary_file`: invalid value: integer `256`, expected u8",
       ""},
      {"[300]", "invalid args `contents` for command `write_binary_file`: invalid value: integer `300`, expected u8",
       ""},
      {"[-1]", "invalid args `contents` for command `write_binary_file`: invalid value: integer `-1`, expected u8", ""},
      {"[1.5]",
       "invalid args `contents` for command `write_binary_file`: invalid type: floating point `1.5`, expected u8", ""},
      {"[1e2]",
       "invalid args `contents` for command `write_binary_file`: invalid type: floating point `100.0`, expected u8",
       ""},
      {R"(["1"])", "invalid args `contents` for command `write_binary_file`: invalid type: string \"1\", expected u8",
       ""},
      {"[null]", "invalid args `contents` for command `write_binary_file`: invalid type: null, expected u8", ""},
      {"[[1]]", "invalid args `contents` for command `write_binary_file`: invalid type: sequence, expected u8", ""},
      {R"("%PDF")",
       "invalid args `contents` for command `write_binary_file`: invalid type: string \"%PDF\", expected a sequence",
       ""},
      {"null", "invalid args `contents` for command `write_binary_file`: invalid type: null, expected a sequence", ""},
  };
  // Each row gets its own file name, so a file written by an earlier row cannot be taken for the
  // output of a refused one.
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "out" + std::to_string(n++) + ".pdf";
    const auto a = send(binary(name, c.list));
    // Stops here if the message did not reach the command, as the checks below would then say
    // nothing about the list.
    ASSERT_TRUE(a.handled) << c.list;
    if (!c.error) {
      EXPECT_TRUE(a.ok) << c.list << ": " << a.text;
      EXPECT_EQ(a.text, "null");
      EXPECT_EQ(get(at(name)), c.bytes) << c.list;
    } else {
      EXPECT_FALSE(a.ok) << c.list;
      EXPECT_EQ(a.text, c.error) << c.list;
      // Refused lists leave no file, not even an empty one.
      EXPECT_FALSE(exists(at(name))) << c.list;
    }
  }
  // With no contents at all, the error is the one for a missing key, not the one for null.
  const auto missing = send(R"({"cmd":"write_binary_file","args":{"path":"x.pdf"}})");
  EXPECT_EQ(missing.text,
            "invalid args `contents` for command `write_binary_file`: command write_binary_file missing required key "
            "contents");
}

TEST_F(MessageDispatch, the_write_limit_holds_for_byte_lists_read_as_bytes) {
  // Builds the text by hand, without a JSON value of over 50 million elements. With count 3 it
  // gives "[7,7,7]", 7 characters, which is 2 * 3 + 1; reserving that much up front avoids
  // repeated copying of a string of about 100 MB.
  const auto list = [](std::size_t count) {
    std::string text = "[";
    text.reserve(2 * count + 1);
    for (std::size_t i = 0; i < count; ++i) text += i ? ",7" : "7";
    return text + "]";
  };
  // One byte over the limit. The size in the error is the number of bytes in the list, 52,428,801,
  // and not the length of its text, which is about twice that.
  const auto over = send(binary("over.pdf", list(files::kWriteLimit + 1)));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.text, "File too large (52428801 bytes, limit 52428800)");
  EXPECT_FALSE(exists(at("over.pdf")));
}

}  // namespace
}  // namespace ovd

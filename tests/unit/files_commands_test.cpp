// The chat and document file commands: readers behind the chat-file guard,
// writers behind the content limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "command_answer.hpp"
#include "files_fixture.hpp"
#include "lib/commands/file_commands.hpp"
#include "no_app.hpp"

namespace ovd::commands {
namespace {

// Calls the chat and document file commands directly, mostly by names relative to the temporary
// folder, and checks both the returned error and what is on disk. Helpers prepare and inspect
// files by absolute path through at(), so a relative name and at() of that name must mean the same
// file. For the outcome, error_of gives "ok" on success and the error text otherwise. The last
// test goes through the command table instead, to see the same results as JSON.
class DocumentCommands : public ovd::testing::TempDirTest {};

using testing::error_of;

TEST_F(DocumentCommands, chat_reader_limit_is_inclusive_and_text_must_be_utf8) {
  // The limit is 5 MiB, 5 * 1024 * 1024 = 5,242,880 bytes; one file sits exactly on it and the
  // other one byte above.
  sized(at("exact.txt"), 5'242'880);
  sized(at("over.txt"), 5'242'881);
  put(at("latin.txt"), "caf\xE9");
  // The upper-case extension passes the allowlist, so the check ignores case.
  put(at("notes.TXT"), "h\xC3\xA9llo\r\nline 2");
  auto exact = read_text_file_for_chat({"exact.txt"});
  ASSERT_TRUE(exact) << exact.error().text;
  EXPECT_EQ(exact->size(), 5'242'880u);
  EXPECT_EQ(error_of(read_text_file_for_chat({"over.txt"})), "File too large (5242881 bytes, limit 5242880)");
  EXPECT_EQ(error_of(read_text_file_for_chat({"latin.txt"})),
            "Failed to read file latin.txt: file content is not valid UTF-8");
  auto text = read_text_file_for_chat({"notes.TXT"});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "h\xC3\xA9llo\r\nline 2");  // line ends unchanged
  // The same name is tried twice. While the file is missing, resolving the path fails first; once
  // it exists, the extension is what refuses it. A wrong extension is therefore reported only for
  // a path that resolves.
  EXPECT_EQ(error_of(read_text_file_for_chat({"script.exe"})),
            "Cannot resolve path script.exe: No such file or directory");
  put(at("script.exe"), "MZ");
  EXPECT_EQ(error_of(read_text_file_for_chat({"script.exe"})), "File extension 'exe' is not in the allowlist");
}

TEST_F(DocumentCommands, byte_reader_answers_the_bytes_up_to_its_limit) {
  put(at("empty.PDF"), "");
  // The length is given because the first byte is zero, and a plain C string would end there and
  // leave the file empty.
  put(at("bin.pdf"), std::string("\x00\xFF%PDF", 6));
  // This reader allows 20 MiB, or 20,971,520 bytes, four times the chat limit.
  sized(at("exact.pdf"), 20'971'520);
  sized(at("over.pdf"), 20'971'521);
  auto empty = read_file_bytes({"empty.PDF"});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto bytes = read_file_bytes({"bin.pdf"});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0, 255, '%', 'P', 'D', 'F'}));
  auto exact = read_file_bytes({"exact.pdf"});
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), 20'971'520u);
  EXPECT_EQ(error_of(read_file_bytes({"over.pdf"})), "File too large (20971521 bytes, limit 20971520)");
}

TEST_F(DocumentCommands, document_reader_has_no_limit_of_its_own_but_a_bound) {
  // Six MiB is above the chat reader's 5 MiB, so success here shows that this reader does not
  // share that limit.
  sized(at("six.log"), 6 * 1024 * 1024);
  sized(at("huge.log"), 20'971'521);
  auto six = read_file_content({"six.log"});
  ASSERT_TRUE(six);
  EXPECT_EQ(six->size(), 6u * 1024 * 1024);
  // The bound is the same 20 MiB as for bytes, but the error is worded as a failed read and gives
  // no sizes.
  EXPECT_EQ(error_of(read_file_content({"huge.log"})), "Failed to read file huge.log: File too large");
  EXPECT_EQ(error_of(read_file_content({"missing.md"})), "Cannot resolve path missing.md: No such file or directory");
}

// A FIFO with an allowed name must fail at once, not wait for a writer.
TEST_F(DocumentCommands, readers_refuse_what_is_not_a_regular_file) {
  ASSERT_EQ(::mkfifo(at("pipe.txt").c_str(), 0600), 0);
  EXPECT_EQ(error_of(read_file_content({"pipe.txt"})), "Failed to read file pipe.txt: not a regular file");
  EXPECT_EQ(error_of(read_text_file_for_chat({"pipe.txt"})), "Failed to read file pipe.txt: not a regular file");
  EXPECT_EQ(error_of(read_file_bytes({"pipe.txt"})), "Failed to read file pipe.txt: not a regular file");
  // Opening a FIFO for writing without blocking fails with ENXIO when nobody reads it, and this is
  // that error's text. A blocking open would hang the test.
  EXPECT_EQ(error_of(write_text_file({"pipe.txt", "x"})),
            "Failed to write pipe.txt: No such device or address");  // no reader: not opened
}

TEST_F(DocumentCommands, writers_create_or_truncate_and_make_no_folder) {
  // The old content is longer than the new, so a write that did not truncate would leave a visible
  // tail.
  put(at("long.json"), "a much longer previous content");
  EXPECT_EQ(error_of(write_text_file({"long.json", "{}"})), "ok");
  EXPECT_EQ(get(at("long.json")), "{}");
  EXPECT_EQ(error_of(write_text_file({"new.csv", "a,b\n1,2"})), "ok");
  EXPECT_EQ(get(at("new.csv")), "a,b\n1,2");
  EXPECT_EQ(error_of(write_text_file({"no/such/folder/x.md", "x"})),
            "Failed to write no/such/folder/x.md: No such file or directory");
  // Not even the first missing folder was made; only the variant with dirs creates parents.
  EXPECT_FALSE(exists(at("no")));
  // Empty content must still truncate, in all three writers. Skipping the write because there is
  // nothing to write would leave "old" behind.
  for (const char* name : {"t1.txt", "t2.txt", "b.pdf"}) put(at(name), "old");
  EXPECT_EQ(error_of(write_text_file({"t1.txt", ""})), "ok");
  EXPECT_EQ(error_of(write_text_file_with_dirs({"t2.txt", ""})), "ok");
  EXPECT_EQ(error_of(write_binary_file({"b.pdf", {}})), "ok");
  for (const char* name : {"t1.txt", "t2.txt", "b.pdf"}) EXPECT_EQ(get(at(name)), "") << name;
}

TEST_F(DocumentCommands, write_limit_is_inclusive_and_checked_before_the_file_is_opened) {
  // The write limit is 50 MiB, or 52,428,800 bytes. The same buffer grows by one byte below to
  // cross it.
  std::vector<std::uint8_t> exact(52'428'800, 'x');
  EXPECT_EQ(error_of(write_binary_file({"exact.pdf", exact})), "ok");
  struct stat st {};
  ASSERT_EQ(::stat(at("exact.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 52'428'800);
  exact.push_back('x');
  EXPECT_EQ(error_of(write_binary_file({"over.pdf", exact})), "File too large (52428801 bytes, limit 52428800)");
  // The file was never created, so the size was checked before the open. An existing file would
  // otherwise be truncated by a write that is then refused.
  EXPECT_FALSE(exists(at("over.pdf")));
  const std::string over(52'428'801, 'x');
  EXPECT_EQ(error_of(write_text_file({"over.txt", over})), "File too large (52428801 bytes, limit 52428800)");
  EXPECT_FALSE(exists(at("over.txt")));
  // The content limit runs before the refusal test.
  EXPECT_EQ(error_of(write_text_file_with_dirs({"C:\\Windows\\x.md", over})),
            "File too large (52428801 bytes, limit 52428800)");
}

TEST_F(DocumentCommands, write_with_dirs_creates_parents_and_refuses_system_paths) {
  // Two folder levels are missing here, and both are created.
  EXPECT_EQ(error_of(write_text_file_with_dirs({"saved/2026/answer.md", "# A"})), "ok");
  EXPECT_EQ(get(at("saved/2026/answer.md")), "# A");
  EXPECT_EQ(error_of(write_text_file_with_dirs({"bare.md", "b"})), "ok");  // into the current folder
  EXPECT_EQ(get(at("bare.md")), "b");
  EXPECT_EQ(error_of(write_text_file_with_dirs({at("abs/x.md"), "c"})), "ok");
  EXPECT_EQ(get(at("abs/x.md")), "c");

  // Windows-style names are plain names here: a broken guard would create
  // them inside the temporary folder.
  EXPECT_EQ(error_of(write_text_file_with_dirs({"C:\\Windows\\x.md", "x"})),
            "Refusing to write into system path: C:\\Windows\\x.md");
  // A backslash is an ordinary character in a Linux file name, so this looks for one oddly named
  // file in the folder.
  EXPECT_FALSE(exists(at("C:\\Windows\\x.md")));
  // The path as written does not mention /etc, so the guard has to follow the link to refuse it.
  // The error still shows the path as the caller gave it.
  ASSERT_EQ(::symlink("/etc", at("etc-link").c_str()), 0);
  EXPECT_EQ(error_of(write_text_file_with_dirs({"etc-link/ovd-never/x.md", "x"})),
            "Refusing to write into system path: etc-link/ovd-never/x.md");

  // A regular file stands where a folder is needed, so creating the parent fails and the error
  // names that parent, not the target file.
  put(at("file.txt"), "f");
  EXPECT_EQ(error_of(write_text_file_with_dirs({"file.txt/sub/x.md", "x"})),
            "Failed to create parent directory file.txt/sub: Not a directory");
}

TEST_F(DocumentCommands, the_table_answers_json) {
  testing::NoApp app;
  put(at("b.pdf"), std::string("\x00\x7F\xFF", 3));
  put(at("q.md"), "say \"hi\"\n");
  // Bytes become unsigned numbers: FF is 255, not -1.
  EXPECT_EQ(testing::dispatch_and_wait("read_file_bytes", {{"path", "b.pdf"}}, app).text, "[0,127,255]");
  EXPECT_EQ(testing::dispatch_and_wait("read_file_content", {{"path", "q.md"}}, app).text, "\"say \\\"hi\\\"\\n\"");
  // A command with nothing to return answers null.
  EXPECT_EQ(testing::dispatch_and_wait("write_text_file", {{"path", "w.txt"}, {"contents", "w"}}, app).text, "null");
}

}  // namespace
}  // namespace ovd::commands

// The single-path file tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "files_fixture.hpp"
#include "lib/commands/file_commands.hpp"
#include "lib/commands/file_tools.hpp"
#include "lib/commands/listing.hpp"

namespace ovd::commands {
namespace {

// Calls the file tools directly and checks both the outcome and what is left on disk. The calls
// use relative paths while at() builds full ones, so the tests depend on root_ being the current
// folder. error_of turns a result into one string, "ok" for success, so that successes and
// failures compare alike. The first tests take the tools one by one; the later ones cover the path
// guard shared by them, ending with two that race a second thread swapping a link.
class FileTools : public ovd::testing::TempDirTest {};

using testing::error_of;

TEST_F(FileTools, read_file_limit_metadata_and_utf8) {
  // The limit is 20 * 1024 * 1024 = 20,971,520 bytes and is inclusive: a file of exactly that size
  // is read, one byte more is refused.
  sized(at("exact.txt"), 20'971'520);
  sized(at("over.txt"), 20'971'521);
  // The length is given because the text holds NULs: without it the string would end after three
  // bytes. The byte 0xFF cannot occur in valid UTF-8, so the check fails at the start.
  put(at("u16.txt"), std::string("\xFF\xFEh\0i\0", 6));
  put(at("plain.txt"), "plain");
  auto exact = fs_read_file({"exact.txt"});
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), 20'971'520u);
  EXPECT_EQ(error_of(fs_read_file({"over.txt"})), "File too large (20971521 bytes, limit 20971520)");
  EXPECT_EQ(error_of(fs_read_file({"u16.txt"})), "Failed to read u16.txt: file content is not valid UTF-8");
  EXPECT_EQ(error_of(fs_read_file({"missing"})), "Cannot stat missing: No such file or directory");
  EXPECT_EQ(*fs_read_file({"plain.txt"}), "plain");
  // A folder gets past the stat that stops a missing path and fails at the reading step, hence the
  // other wording.
  EXPECT_EQ(error_of(fs_read_file({root_})), "Failed to read " + root_ + ": Is a directory");
}

// Endless and blocking sources fail at once instead of freezing the window.
TEST_F(FileTools, devices_and_fifos_are_not_read) {
  // Nobody opens the pipe for writing, so a plain blocking open for reading would hang this test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  EXPECT_EQ(error_of(fs_read_file({"/dev/zero"})), "Failed to read /dev/zero: not a regular file");
  EXPECT_EQ(error_of(fs_read_file({"pipe"})), "Failed to read pipe: not a regular file");
  EXPECT_EQ(error_of(fs_edit_block({"/dev/zero", "a", "b"})), "Failed to read /dev/zero: not a regular file");
  EXPECT_EQ(error_of(fs_edit_block({"pipe", "a", "b"})), "Failed to read pipe: not a regular file");
  EXPECT_EQ(error_of(fs_copy({"/dev/zero", "zero-copy"})),
            "Failed to copy /dev/zero \u2192 zero-copy: not a regular file");
  // The refusal must not leave an empty destination behind.
  EXPECT_FALSE(exists(at("zero-copy")));
}

TEST_F(FileTools, write_file_makes_parents_and_checks_its_content_limit) {
  EXPECT_EQ(error_of(fs_write_file({"new/tree/f.txt", "x\r\ny"})), "ok");
  // Line ends are written as given; the carriage return is neither dropped nor added to.
  EXPECT_EQ(get(at("new/tree/f.txt")), "x\r\ny");
  // One byte over 50 * 1024 * 1024 = 52,428,800.
  const std::string over(52'428'801, 'x');
  EXPECT_EQ(error_of(fs_write_file({"big/f.txt", over})), "Content too large (52428801 bytes)");
  // The size is checked before the parent folders are made, so a refused write leaves no trace,
  // not even "big".
  EXPECT_FALSE(exists(at("big")));
  put(at("file.txt"), "f");
  // An ordinary file stands where a parent folder is needed, so the call fails while making
  // parents and never reaches the write.
  EXPECT_EQ(error_of(fs_write_file({"file.txt/sub/x", "x"})), "Failed to create parent dir: Not a directory");
  EXPECT_EQ(error_of(fs_write_file({root_, "x"})), "Failed to write " + root_ + ": Is a directory");
}

TEST_F(FileTools, append_creates_the_file_but_not_its_folder) {
  EXPECT_EQ(error_of(fs_append_file({"log.txt", "one\n"})), "ok");
  EXPECT_EQ(error_of(fs_append_file({"log.txt", "two\n"})), "ok");
  EXPECT_EQ(get(at("log.txt")), "one\ntwo\n");
  // Appending nothing still creates the file.
  EXPECT_EQ(error_of(fs_append_file({"empty.txt", ""})), "ok");
  EXPECT_TRUE(exists(at("empty.txt")));
  // Unlike fs_write_file, which makes the missing parents.
  EXPECT_EQ(error_of(fs_append_file({"nofolder/x.txt", "x"})),
            "Failed to open nofolder/x.txt: No such file or directory");
}

TEST_F(FileTools, edit_block_replaces_exactly_one_occurrence) {
  // One edit: the file's content before, the arguments, the expected outcome and the content
  // after. For a refused edit, after equals before.
  struct Case {
    std::string before, old_text, new_text;
    std::string outcome;  // "ok" or the error text
    std::string after;
  };
  // Matches are counted from the left without overlap: in "aaa" the text "aa" is found at 0, the
  // search goes on at 2 and finds no more, so one match is replaced and "Xa" remains. An empty
  // old_text matches at each character boundary: once in an empty file, three times in the two
  // characters of the last case. Counting bytes there would give four, as the second character
  // takes two bytes.
  const Case cases[] = {
      {"a = 1\nb = 2\na = 1\nc = 3\n", "a = 1", "z", "old_text occurs 2 times in f.txt \u2014 make it more specific",
       "a = 1\nb = 2\na = 1\nc = 3\n"},
      {"a = 1\nb = 2\na = 1\nc = 3\n", "a = 1\nc", "a = 9\nc", "ok", "a = 1\nb = 2\na = 9\nc = 3\n"},
      {"Hello", "hello", "x", "old_text not found in f.txt", "Hello"},
      {"aaa", "aa", "X", "ok", "Xa"},  // occurrences do not overlap
      {"", "", "new", "ok", "new"},
      {"h\xC3\xA9", "", "x", "old_text occurs 3 times in f.txt \u2014 make it more specific", "h\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // The file is written anew for each case, so no case sees the result of the one before.
    put(at("f.txt"), c.before);
    EXPECT_EQ(error_of(fs_edit_block({"f.txt", c.old_text, c.new_text})), c.outcome) << c.before;
    EXPECT_EQ(get(at("f.txt")), c.after) << c.before;
  }
  EXPECT_EQ(error_of(fs_edit_block({"missing.txt", "a", "b"})),
            "Failed to read missing.txt: No such file or directory");
  // One byte over the limit of fs_read_file; here the error names no sizes.
  sized(at("huge.txt"), 20'971'521);
  EXPECT_EQ(error_of(fs_edit_block({"huge.txt", "a", "b"})), "Failed to read huge.txt: File too large");
}

TEST_F(FileTools, create_directory_with_ancestors) {
  EXPECT_EQ(error_of(fs_create_directory({"a/b/c"})), "ok");
  struct stat st {};
  ASSERT_EQ(::stat(at("a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // A folder that already exists counts as success, so the call can be repeated. A file of that
  // name does not, as the last check shows.
  EXPECT_EQ(error_of(fs_create_directory({"a/b/c"})), "ok");
  put(at("file.txt"), "f");
  EXPECT_EQ(error_of(fs_create_directory({"file.txt"})), "Failed to create file.txt: File exists");
}

TEST_F(FileTools, move_replaces_and_never_loses_a_file_moved_onto_itself) {
  put(at("a.txt"), "A");
  // Longer than the content that replaces it, so an overwrite that left the old tail in place
  // would show.
  put(at("b.txt"), "B-longer");
  EXPECT_EQ(error_of(fs_move({"a.txt", "b.txt"})), "ok");
  EXPECT_FALSE(exists(at("a.txt")));
  EXPECT_EQ(get(at("b.txt")), "A");
  EXPECT_EQ(error_of(fs_move({"b.txt", "b.txt"})), "ok");
  // The same file under another spelling: comparing the two path texts would not notice it.
  EXPECT_EQ(error_of(fs_move({"b.txt", "./b.txt"})), "ok");
  EXPECT_EQ(get(at("b.txt")), "A");
  // Two names for one file. POSIX rename reports success in this case and leaves both names; the
  // test checks only the content of hard.txt and leaves open whether b.txt stays.
  ASSERT_EQ(::link(at("b.txt").c_str(), at("hard.txt").c_str()), 0);
  EXPECT_EQ(error_of(fs_move({"b.txt", "hard.txt"})), "ok");
  EXPECT_EQ(get(at("hard.txt")), "A");
  put(at("dir/inner.txt"), "i");
  EXPECT_EQ(error_of(fs_move({"dir", "moved"})), "ok");
  EXPECT_EQ(get(at("moved/inner.txt")), "i");
  EXPECT_EQ(error_of(fs_move({"missing", "x"})), "Failed to move missing \u2192 x: No such file or directory");
}

TEST_F(FileTools, copy_answers_the_bytes_and_never_truncates_its_source) {
  put(at("ten.txt"), "0123456789");
  // Longer than the ten bytes copied over it, so the check below also shows that the old tail is
  // cut off.
  put(at("long.txt"), "a much longer existing file");
  ::chmod(at("ten.txt").c_str(), 0640);
  auto n = fs_copy({"ten.txt", "long.txt"});
  ASSERT_TRUE(n) << n.error().text;
  EXPECT_EQ(*n, 10u);
  EXPECT_EQ(get(at("long.txt")), "0123456789");
  struct stat st {};
  ASSERT_EQ(::stat(at("long.txt").c_str(), &st), 0);
  // The destination existed already and still takes on the source's mode. The mask drops the file
  // type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_EQ(::link(at("ten.txt").c_str(), at("hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink("ten.txt", at("soft.txt").c_str()), 0);
  // Four ways to name the source itself. Only the first could be caught by comparing texts; the
  // others need the identity of the file. Opening such a destination with truncation would empty
  // the source before a byte was read, so its content is checked after each try.
  for (const char* same : {"ten.txt", "./ten.txt", "hard.txt", "soft.txt"}) {
    EXPECT_EQ(error_of(fs_copy({"ten.txt", same})),
              std::string("Failed to copy ten.txt \u2192 ") + same + ": source and destination are the same file");
    EXPECT_EQ(get(at("ten.txt")), "0123456789") << same;
  }
  put(at("dir/x"), "x");
  EXPECT_EQ(error_of(fs_copy({"dir", "dir2"})), "Failed to copy dir \u2192 dir2: Is a directory");
  EXPECT_EQ(error_of(fs_copy({"ten.txt", "dir"})), "Failed to copy ten.txt \u2192 dir: Is a directory");
  put(at("empty"), "");
  // Zero is a successful answer here, the number of bytes copied, and not a sign of failure.
  EXPECT_EQ(*fs_copy({"empty", "empty2"}), 0u);
}

TEST_F(FileTools, delete_removes_trees_without_following_links) {
  put(at("keep/precious.txt"), "p");
  put(at("tree/a/b/c.txt"), "c");
  // The link inside the tree points out of it, so a removal that followed it would delete
  // precious.txt.
  ASSERT_EQ(::symlink(at("keep").c_str(), at("tree/a/link-to-keep").c_str()), 0);
  EXPECT_EQ(error_of(fs_delete_path({"tree"})), "ok");
  EXPECT_FALSE(exists(at("tree")));
  EXPECT_EQ(get(at("keep/precious.txt")), "p");

  ASSERT_EQ(::symlink(at("keep").c_str(), at("dir-link").c_str()), 0);
  EXPECT_EQ(error_of(fs_delete_path({"dir-link"})), "ok");  // only the link goes
  EXPECT_FALSE(exists(at("dir-link")));
  EXPECT_EQ(get(at("keep/precious.txt")), "p");

  ASSERT_EQ(::symlink(at("keep/precious.txt").c_str(), at("file-link").c_str()), 0);
  EXPECT_EQ(error_of(fs_delete_path({"file-link"})), "ok");
  EXPECT_EQ(get(at("keep/precious.txt")), "p");
  EXPECT_EQ(error_of(fs_delete_path({"keep/precious.txt"})), "ok");
  EXPECT_FALSE(exists(at("keep/precious.txt")));
  EXPECT_EQ(error_of(fs_delete_path({"missing"})), "Cannot stat missing: No such file or directory");
}

TEST_F(FileTools, get_info_reports_links_as_their_targets_and_missing_paths_without_error) {
  // A missing path is a normal answer with exists set to false, so the result itself has to be a
  // success.
  auto missing = fs_get_info({"missing"});
  ASSERT_TRUE(missing);
  EXPECT_EQ(
      serialize_file_info(*missing),
      R"({"path":"missing","exists":false,"is_dir":false,"is_file":false,"size":0,"modified":null,"readonly":false})");
  put(at("ro.txt"), "12345");
  ::chmod(at("ro.txt").c_str(), 0444);
  // The time is 3600.9 seconds after the start of 1970 and comes out as "@3600"; rounding would
  // give "@3601".
  const timeval times[2] = {{3600, 900000}, {3600, 900000}};  // fraction dropped
  ASSERT_EQ(::utimes(at("ro.txt").c_str(), times), 0);
  // readonly has to follow the mode bits: a trial write would succeed for root even with mode
  // 0444.
  auto ro = fs_get_info({"ro.txt"});
  ASSERT_TRUE(ro);
  EXPECT_EQ(
      serialize_file_info(*ro),
      R"({"path":"ro.txt","exists":true,"is_dir":false,"is_file":true,"size":5,"modified":"@3600","readonly":true})");
  put(at("old.txt"), "");
  // Ten seconds before 1970. Such a time is reported as no value rather than as a negative number.
  const timeval before_1970[2] = {{-10, 0}, {-10, 0}};
  ASSERT_EQ(::utimes(at("old.txt").c_str(), before_1970), 0);
  EXPECT_FALSE(fs_get_info({"old.txt"})->modified);
  ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
  // The target is relative, so it is looked up next to the link. Both names must give the same
  // answer, since a link is described by what it leads to.
  ASSERT_EQ(::symlink("dir", at("dir-link").c_str()), 0);
  for (const char* p : {"dir", "dir-link"}) {
    auto info = fs_get_info({p});
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->is_dir) << p;
    EXPECT_FALSE(info->is_file) << p;
  }
}

// Windows-style names are plain names here, so a guard that let one through
// would act inside the temporary folder only.
TEST_F(FileTools, every_tool_is_guarded_before_any_effect) {
  put(at("src.txt"), "s");
  const std::string win = "C:\\Windows\\x";
  put(at(win), "w");
  const std::string refused = "Path is in the system-protected list: ";
  EXPECT_EQ(error_of(fs_read_file({win})), refused + win);
  EXPECT_EQ(error_of(fs_write_file({win, "changed"})), refused + win);
  EXPECT_EQ(error_of(fs_append_file({win, "changed"})), refused + win);
  EXPECT_EQ(error_of(fs_edit_block({win, "w", "changed"})), refused + win);
  EXPECT_EQ(error_of(fs_get_info({win})), refused + win);
  // One check for the calls above: had the write, the append or the edit got past the guard, the
  // content would differ.
  EXPECT_EQ(get(at(win)), "w");
  EXPECT_EQ(error_of(fs_delete_path({win})), refused + win);
  EXPECT_TRUE(exists(at(win)));
  EXPECT_EQ(error_of(fs_create_directory({"C:\\Windows\\newdir"})), refused + "C:\\Windows\\newdir");
  EXPECT_FALSE(exists(at("C:\\Windows\\newdir")));
  const std::string pf = "C:\\Program Files\\App\\x";
  EXPECT_EQ(error_of(fs_move({"src.txt", pf})), refused + pf);
  EXPECT_EQ(error_of(fs_copy({"src.txt", pf})), refused + pf);
  EXPECT_EQ(error_of(fs_move({win, "src.txt"})), refused + win);  // src is tested first
  // Both paths are listed here, and the answer names the source, which shows the order of the
  // tests once more.
  EXPECT_EQ(error_of(fs_copy({win, pf})), refused + win);
  // src.txt was the source of two refused calls and the destination of a third; it must have been
  // neither moved away nor overwritten.
  EXPECT_EQ(get(at("src.txt")), "s");
  EXPECT_FALSE(exists(at(pf)));

  // A folder named by a creating tool is tested with "/" appended; a link
  // into a listed folder is refused like the folder. Only calls whose
  // effect would be harmless if the guard failed.
  EXPECT_EQ(error_of(fs_create_directory({"/etc"})), refused + "/etc");
  ASSERT_EQ(::symlink("/etc", at("etc-link").c_str()), 0);
  EXPECT_EQ(error_of(fs_get_info({"etc-link/hosts"})), refused + "etc-link/hosts");
  EXPECT_EQ(error_of(fs_read_file({"etc-link/hosts"})), refused + "etc-link/hosts");
  EXPECT_EQ(error_of(fs_copy({"etc-link/hosts", "copy"})), refused + "etc-link/hosts");
  // The name is one /etc does not hold, so a move that got past the guard would find nothing to
  // take.
  EXPECT_EQ(error_of(fs_move({"etc-link/ovd-never-there", "x"})), refused + "etc-link/ovd-never-there");
  EXPECT_EQ(error_of(fs_delete_path({"etc-link"})), refused + "etc-link");
  EXPECT_TRUE(exists(at("etc-link")));
  EXPECT_FALSE(exists(at("copy")));
}

// One pasted prompt of "a/" repeated 50,000 times once crashed the program
// (recursion per missing folder) after leaving 2,047 nested folders behind.
TEST_F(FileTools, paths_over_4096_bytes_are_refused_before_any_effect) {
  std::string deep;
  // 50,000 times two bytes make 100,000; the file names added below bring it to 100,005 with
  // "x.txt" and 100,004 with "x.md".
  for (int i = 0; i < 50'000; ++i) deep += "a/";
  const std::string too_long = "Path too long (100000 bytes, limit 4096)";
  EXPECT_EQ(error_of(fs_create_directory({deep})), too_long);
  EXPECT_EQ(error_of(fs_write_file({deep + "x.txt", "x"})), "Path too long (100005 bytes, limit 4096)");
  EXPECT_EQ(error_of(write_text_file_with_dirs({deep + "x.md", "x"})), "Path too long (100004 bytes, limit 4096)");
  EXPECT_EQ(error_of(write_text_file({deep + "x.md", "x"})), "Path too long (100004 bytes, limit 4096)");
  EXPECT_EQ(error_of(fs_read_file({deep})), too_long);
  EXPECT_EQ(error_of(read_text_file_for_chat({deep + "x.md"})), "Path too long (100004 bytes, limit 4096)");
  EXPECT_EQ(error_of(fs_search_content({deep, "x", std::nullopt, std::nullopt})), too_long);
  // Not even the first folder of the chain may exist, so the length is tested before the first one
  // is made.
  EXPECT_FALSE(exists(at("a")));
  // 200 KB held the guard for 19 s while it rebuilt every prefix.
  EXPECT_EQ(error_of(fs_get_info({std::string(200'000, 'b')})), "Path too long (200000 bytes, limit 4096)");
  // Exactly the limit is a path like any other (here a too long name).
  const std::string exact = std::string(4096 - 1, 'c') + "/";
  // 4,095 letters and the slash make exactly 4,096 bytes, so the length check lets the path
  // through and the error comes from the system, whose common file systems allow 255 bytes for one
  // name.
  EXPECT_EQ(error_of(fs_create_directory({exact})), "Failed to create " + exact + ": File name too long");
}

// The kernel stops at a NUL; the guards and the texts would see the whole
// path, so "w.txt\0.exe" would write w.txt.
TEST_F(FileTools, a_nul_in_a_path_is_refused) {
  // Five bytes, the NUL and four more make ten. Without the length the string would end at the NUL
  // and the test would pass an ordinary path.
  const std::string nul("w.txt\0.exe", 10);
  const std::string refused = "Path contains a NUL character: " + nul;
  EXPECT_EQ(error_of(fs_write_file({nul, "x"})), refused);
  EXPECT_EQ(error_of(write_text_file({nul, "x"})), refused);
  EXPECT_EQ(error_of(write_binary_file({nul, {1}})), refused);
  EXPECT_EQ(error_of(write_text_file_with_dirs({nul, "x"})), refused);
  EXPECT_EQ(error_of(fs_append_file({nul, "x"})), refused);
  // The source does not exist, yet the answer is about the destination: both paths are tested for
  // a NUL before the source is looked up.
  EXPECT_EQ(error_of(fs_copy({"src", nul})), refused);
  EXPECT_FALSE(exists(at("w.txt")));
  put(at("notes.txt"), "n");
  // notes.txt exists, so a path cut at the NUL would have been read with success.
  const std::string chat("notes.txt\0.exe", 14);
  EXPECT_EQ(error_of(read_text_file_for_chat({chat})), "Path contains a NUL character: " + chat);
  EXPECT_EQ(error_of(fs_list_directory({std::string(".\0x", 3), std::nullopt, std::nullopt})),
            "Path contains a NUL character: " + std::string(".\0x", 3));
}

// "/usr" holds "/usr/bin": deleting or moving it would take the listed
// folder along (the system-root test runs the real spellings in a chroot).
TEST_F(FileTools, a_folder_holding_a_listed_one_is_refused_whole) {
  // A drive root here is a folder named "C:": its Windows folder is listed.
  put(at("C:/Windows/System32/x.dll"), "w");
  const std::string refused = "Path is in the system-protected list: ";
  EXPECT_EQ(error_of(fs_delete_path({"C:"})), refused + "C:");
  EXPECT_EQ(error_of(fs_move({"C:", "elsewhere"})), refused + "C:");
  EXPECT_EQ(error_of(fs_copy({"C:", "elsewhere"})), refused + "C:");
  EXPECT_TRUE(exists(at("C:/Windows/System32/x.dll")));
  // A link to such a folder is only the link: deleting it is fine.
  ASSERT_EQ(::symlink(at("C:").c_str(), at("c-link").c_str()), 0);
  // Deleting acts on the link itself, so the guard must not judge it by the folder it leads to.
  // Compare etc-link in the test of all tools, which is refused because it leads to a listed
  // folder itself.
  EXPECT_EQ(error_of(fs_delete_path({"c-link"})), "ok");
  EXPECT_TRUE(exists(at("C:")));
}

// The removal checks every folder it descends into, as the walks do: a name
// holding "\\" reads as segments of their own.
TEST_F(FileTools, tree_removal_stops_at_a_folder_the_guard_refuses) {
  put(at("tree/a.txt"), "a");
  // To Linux this is one folder name. Split at the backslashes it becomes a run of steps up
  // followed by etc, which the guard takes for the listed folder.
  put(at("tree/..\\..\\..\\..\\..\\..\\..\\..\\etc/keep.txt"), "k");
  // The refusal met deep in the tree comes back as the failure of the whole call. The test leaves
  // open whether a.txt was removed before the stop.
  EXPECT_EQ(error_of(fs_delete_path({"tree"})), "Failed to remove dir tree: Operation not permitted");
  EXPECT_EQ(get(at("tree/..\\..\\..\\..\\..\\..\\..\\..\\etc/keep.txt")), "k");
}

// A second process flipping a link between a harmless folder and /etc once
// let 2 of 3,000 reads return the real file: the guard judged one place and
// the read resolved the path again.
TEST_F(FileTools, a_link_flipped_after_the_guard_cannot_lead_into_a_listed_folder) {
  // The file is called passwd like the one in /etc, so "d/passwd" exists whichever way the link
  // points and only the content tells the two apart.
  put(at("harmless/passwd"), "harmless");
  ASSERT_EQ(::symlink(at("harmless").c_str(), at("d").c_str()), 0);
  // Shared with the flipper thread, hence atomic; it is the only signal that ends the thread's
  // loop.
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (int i = 0; !stop; ++i) {
      const std::string tmp = at("d.next");
      ::unlink(tmp.c_str());
      // The new link is made under a second name and renamed over d. rename replaces in one step,
      // so d exists at any moment and points to one of the two folders: /etc on odd turns, the
      // harmless one on even turns. The unlink before it clears a name left over from a turn that
      // failed.
      if (::symlink(i % 2 ? "/etc" : at("harmless").c_str(), tmp.c_str()) == 0) ::rename(tmp.c_str(), at("d").c_str());
    }
  });
  // Read only to word the failure message: it tells a leak of the real file from any other wrong
  // content.
  std::ifstream real("/etc/passwd");
  const std::string secret(std::istreambuf_iterator<char>(real), {});
  int harmless = 0;
  for (int i = 0; i < 3000; ++i) {
    auto r = fs_read_file({"d/passwd"});
    if (r) {
      ASSERT_TRUE(*r == "harmless") << "read " << (*r == secret ? "the real /etc/passwd" : "something else");
      ++harmless;
    } else {
      // A refusal is as good as the harmless content, but only with one of these texts. "Too many
      // levels of symbolic links" is also what Linux answers when an open that must not follow
      // links meets one.
      EXPECT_TRUE(r.error().text == "Path is in the system-protected list: d/passwd" ||
                  r.error().text == "Failed to read d/passwd: Too many levels of symbolic links" ||
                  r.error().text == "Cannot stat d/passwd: Too many levels of symbolic links" ||
                  r.error().text.starts_with("Cannot stat d/passwd: "))
          << r.error().text;
    }
  }
  stop = true;
  flipper.join();
  // Without one successful read the loop would have seen nothing but refusals, and the race would
  // not have been tried.
  EXPECT_GT(harmless, 0);
}

// Writes, appends and new folders through a link flipped the same way land
// in the harmless folder or are refused, never in /etc. A name /etc does not
// hold shows a leak; one found is removed again before the test fails.
TEST_F(FileTools, a_link_flipped_after_the_guard_cannot_write_into_a_listed_folder) {
  // Brings the three tools to one signature, a path in and success or an error out, so that a
  // single loop can race them all.
  struct Case {
    const char* what;
    std::function<Result<void>(const std::string&)> run;
  };
  const Case cases[] = {
      {"fs_write_file",
       [](const std::string& p) {
         return fs_write_file({p, "x"});
       }},
      {"fs_append_file",
       [](const std::string& p) {
         return fs_append_file({p, "x"});
       }},
      {"fs_create_directory", [](const std::string& p) { return fs_create_directory({p}); }},
  };
  ::mkdir(at("harmless").c_str(), 0755);
  ASSERT_EQ(::symlink(at("harmless").c_str(), at("d").c_str()), 0);
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (int i = 0; !stop; ++i) {
      const std::string tmp = at("d.next");
      ::unlink(tmp.c_str());
      if (::symlink(i % 2 ? "/etc" : at("harmless").c_str(), tmp.c_str()) == 0) ::rename(tmp.c_str(), at("d").c_str());
    }
  });
  for (const auto& c : cases) {
    // A name of its own for each tool, so an entry found in /etc can be traced to the call that
    // made it.
    const std::string name = std::string("ovd-link-race-") + c.what;
    const std::string leaked = "/etc/" + name;
    int landed = 0;
    std::string refused;
    // At least 1,000 tries; more while none has landed yet, since on two
    // busy cores the flipper can hold the link on /etc for a long stretch.
    for (int i = 0; i < 1000 || (landed == 0 && i < 20000); ++i) {
      // Only the latest refusal is kept, for the message in case no try ever succeeds.
      if (auto r = c.run("d/" + name)) ++landed;
      else refused = r.error().text;
      struct stat st {};
      // Checked after each try, so that a leak is found at once and does not stay. lstat looks at
      // the entry itself and would also see a link that leads nowhere.
      if (::lstat(leaked.c_str(), &st) == 0) {
        std::filesystem::remove_all(leaked);
        stop = true;
        // FAIL returns from the test, and destroying a thread that has not been joined would end
        // the whole program, so the flipper is stopped first.
        flipper.join();
        FAIL() << c.what << " wrote into /etc";
      }
      // Removed again so that the next try has to create the entry anew; an existing file or
      // folder would let a call succeed without creating anything.
      std::filesystem::remove_all(at("harmless/" + name));
    }
    // A try lands only if the link pointed to the harmless folder in time, so zero would mean that
    // the loop proved nothing about writing.
    EXPECT_GT(landed, 0) << c.what << "; the last refusal: " << refused;
  }
  stop = true;
  flipper.join();
}

}  // namespace
}  // namespace ovd::commands

// Permission failures, run as an unprivileged user in a forked child (root
// ignores permission bits). Skipped where the user cannot be changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files_child.hpp"
#include "files_fixture.hpp"

namespace ovd {
namespace {

// Lays out a tree with mixed modes, passes a list of tool calls to a child that has given up its
// user, and compares the answer strings by position. The parent keeps its own rights, so it can
// still read the files afterwards and put the modes back. A call added in the middle of the list
// moves the index of those after it.
class Permissions : public ovd::testing::TempDirTest {
 protected:
  std::vector<std::string> run_as_nobody(const std::vector<ovd::testing::ChildCall>& calls) {
    // setgid has to come first: once setuid has given up root, the group can no longer be changed.
    // chdir comes last, so that the folder is entered with the new user's rights and relative
    // paths in the calls start at root_.
    return ovd::testing::run_in_child(
        calls, [this] { return ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::chdir(root_.c_str()) == 0; });
  }
};

TEST_F(Permissions, unreadable_folders_fail_only_at_the_start_of_a_listing) {
  ::chmod(root_.c_str(), 0755);
  put(at("open/visible.txt"), "needle");
  put(at("open/closed/hidden.txt"), "needle");
  put(at("open/secret.txt"), "needle");
  put(at("ro/x.txt"), "x");
  ::chmod(at("open").c_str(), 0755);
  ::chmod(at("open/visible.txt").c_str(), 0644);
  ::chmod(at("open/closed").c_str(), 0700);
  ::chmod(at("open/secret.txt").c_str(), 0600);
  ::chmod(at("ro").c_str(), 0555);
  ::chmod(at("ro/x.txt").c_str(), 0444);
  const auto answers = run_as_nobody({
      {"fs_list_directory", R"({"path":"open/closed"})"},
      {"fs_list_directory", R"({"path":"open","recursive":true})"},
      {"fs_search_content", R"({"root":"open","query":"needle"})"},
      {"fs_write_file", R"({"path":"ro/x.txt","contents":"y"})"},
      {"fs_create_directory", R"({"path":"ro/sub"})"},
      {"fs_read_file", R"({"path":"open/secret.txt"})"},
      {"read_text_file_for_chat", R"({"path":"open/secret.txt"})"},
      {"fs_get_info", R"({"path":"ro/x.txt"})"},
  });
  if (answers.empty()) GTEST_SKIP() << "cannot change the user here";
  ASSERT_EQ(answers.size(), 8u);
  EXPECT_EQ(answers[0], "err Cannot read directory open/closed: Permission denied");
  ASSERT_EQ(answers[1].rfind("ok ", 0), 0u) << answers[1];
  const auto listed = nlohmann::json::parse(answers[1].substr(3));
  // The three are visible.txt, closed and secret.txt: naming an entry needs rights on the folder
  // "open" only, not on the entry.
  EXPECT_EQ(listed.size(), 3u);  // the closed folder is listed, its content is not
  // secret.txt holds the needle too, but with mode 0600 it is passed over without failing the
  // search.
  EXPECT_EQ(answers[2], R"(ok [{"path":"open/visible.txt","line":1,"content":"needle"}])");
  EXPECT_EQ(answers[3], "err Failed to write ro/x.txt: Permission denied");
  EXPECT_EQ(answers[4], "err Failed to create ro/sub: Permission denied");
  EXPECT_EQ(answers[5], "err Failed to read open/secret.txt: Permission denied");
  EXPECT_EQ(answers[6], "err Failed to read file open/secret.txt: Permission denied");
  // Only the flag is looked for, since the answer also carries the file's modification time, which
  // differs from run to run.
  EXPECT_NE(answers[7].find("\"readonly\":true"), std::string::npos) << answers[7];
  EXPECT_EQ(get(at("ro/x.txt")), "x");
  ::chmod(at("ro").c_str(), 0755);  // so the fixture can clean up
}

}  // namespace
}  // namespace ovd

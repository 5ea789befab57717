// The guards against the real spellings of the system folders, run in a
// child process chrooted into a root laid out for the test, so a guard that
// let a call through would only change the test's own copy of /etc, /boot
// and /usr/bin. Needs root (CI runs as root); skipped otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files_child.hpp"
#include "files_fixture.hpp"
#include "lib/dispatch.hpp"

namespace ovd {
namespace {

namespace fs = std::filesystem;
using Call = ovd::testing::ChildCall;

// Every file and link below dir with its content or target.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  // Keyed by path, so two snapshots are equal only if no entry was added, removed, retyped or
  // rewritten in between.
  std::map<std::string, std::string> out;
  // The iterator does not follow links to folders by default, so the walk stays inside dir.
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const auto& p = it->path();
    // The link test has to come first: is_directory() follows links, so a link to a folder would
    // otherwise be recorded as "<dir>" and a changed target would go unnoticed.
    if (it->is_symlink()) {
      out[p] = "-> " + fs::read_symlink(p).string();
    } else if (it->is_directory()) {
      out[p] = "<dir>";
    } else {
      std::ifstream f(p, std::ios::binary);
      out[p] = std::string(std::istreambuf_iterator<char>(f), {});
    }
  }
  return out;
}

// Gives the tests a small system tree below root_ and a way to run calls with that tree as "/".
// The parent prepares the files before the run and inspects them through at() after it, while the
// child sees the same files under their real spellings.
class SystemRoot : public ovd::testing::TempDirTest {
 protected:
  // Runs the calls inside the laid-out root with /home/u as current folder.
  std::vector<std::string> run_in_root(const std::vector<Call>& calls) {
    // chroot does not move the current folder, so chdir has to follow it: "/home/u" is then looked
    // up inside the new root, and relative paths such as "../../etc/hosts" cannot start outside
    // it.
    return ovd::testing::run_in_child(calls,
                                      [this] { return ::chroot(root_.c_str()) == 0 && ::chdir("/home/u") == 0; });
  }

  // Each file holds the same word, so a content search for it would report any file the walk
  // entered, and an edit of "planted" would succeed if the guard let it through.
  void lay_out_root() {
    put(at("etc/hosts"), "planted");
    put(at("etc/sub/x.txt"), "planted");
    put(at("usr/bin/tool"), "planted");
    put(at("usr/share/doc.txt"), "planted");
    put(at("bin/sh"), "planted");
    put(at("sbin/init"), "planted");
    put(at("boot/cfg"), "planted");
    put(at("home/u/keep.txt"), "planted");
    // The target is absolute, so it means the laid-out /etc for the child but the machine's own
    // /etc for the parent. The parent should therefore not follow this link.
    fs::create_symlink("/etc", at("home/u/etc-link"));
  }
};

TEST_F(SystemRoot, refused_calls_change_nothing_in_the_system_folders) {
  lay_out_root();
  // The snapshots are taken before the child starts; the child works on the same files, so any
  // change it makes shows in the comparison at the end.
  const auto before = snapshot(at("etc"));
  const auto before_usr = snapshot(at("usr"));
  const auto before_bins = std::make_pair(snapshot(at("bin")), snapshot(at("sbin")));
  const auto before_boot = snapshot(at("boot"));
  // The table mixes spellings of the same places. From /home/u, "../../etc/hosts" climbs two
  // folders and reaches /etc/hosts, and "etc-link/hosts" gets there through the link. "/usr/binx"
  // only begins like "/usr/bin" and is expected to be refused as well.
  const std::vector<Call> calls = {
      {"fs_write_file", R"({"path":"/etc/hosts","contents":"x"})"},
      {"fs_write_file", R"({"path":"/etc/new/x.txt","contents":"x"})"},
      {"fs_write_file", R"({"path":"../../etc/hosts","contents":"x"})"},
      {"fs_write_file", R"({"path":"etc-link/hosts","contents":"x"})"},
      {"fs_write_file", R"({"path":"/usr/binx","contents":"x"})"},
      {"fs_append_file", R"({"path":"/etc/hosts","contents":"x"})"},
      {"fs_edit_block", R"({"path":"/etc/hosts","oldText":"planted","newText":"x"})"},
      {"fs_delete_path", R"({"path":"/etc"})"},
      {"fs_delete_path", R"({"path":"/etc/hosts"})"},
      {"fs_delete_path", R"({"path":"/boot/cfg"})"},
      {"fs_delete_path", R"({"path":"/usr/bin"})"},
      {"fs_delete_path", R"({"path":"etc-link"})"},
      // Folders that hold listed ones: "/usr" once went with /usr/bin in it.
      {"fs_delete_path", R"({"path":"/usr"})"},
      {"fs_delete_path", R"({"path":"/"})"},
      {"fs_delete_path", R"({"path":"../../usr"})"},
      {"fs_create_directory", R"({"path":"/etc/newdir"})"},
      {"fs_create_directory", R"({"path":"/sbin/newdir"})"},
      {"fs_move", R"({"src":"/etc","dst":"/home/u/etc2"})"},
      {"fs_move", R"({"src":"/usr","dst":"/home/u/usr2"})"},
      {"fs_copy", R"({"src":"/usr","dst":"/home/u/usr2"})"},
      {"fs_move", R"({"src":"/etc/hosts","dst":"/home/u/h"})"},
      {"fs_move", R"({"src":"/home/u/keep.txt","dst":"/usr/bin/keep"})"},
      {"fs_move", R"({"src":"/home/u/keep.txt","dst":"/etc"})"},
      {"fs_copy", R"({"src":"/home/u/keep.txt","dst":"/bin/keep"})"},
      {"fs_copy", R"({"src":"/etc/hosts","dst":"/home/u/h"})"},
      {"fs_get_info", R"({"path":"/etc/hosts"})"},
      {"fs_read_file", R"({"path":"/etc/hosts"})"},
      {"fs_list_directory", R"({"path":"/etc"})"},
      {"fs_list_directory", R"({"path":"etc-link"})"},
      {"fs_search_files", R"({"root":"/boot","pattern":""})"},
      {"fs_search_content", R"({"root":"/usr/bin","query":""})"},
      {"write_text_file_with_dirs", R"({"path":"/etc/x.md","contents":"x"})"},
      {"write_text_file_with_dirs", R"({"path":"etc-link/x.md","contents":"x"})"},
  };
  const auto answers = run_in_root(calls);
  if (answers.empty()) GTEST_SKIP() << "cannot chroot here (needs root)";
  ASSERT_EQ(answers.size(), calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const auto args = nlohmann::json::parse(calls[i].args);
    // A refusal quotes the path as the caller spelled it, not the place it leads to, so the
    // expected text is built from the call's own arguments: "etc-link/hosts" stays
    // "etc-link/hosts".
    const std::string shown = args.contains("path")   ? args["path"].get<std::string>()
                              : args.contains("root") ? args["root"].get<std::string>()
                                                      : "";
    std::string refused = "err Path is in the system-protected list: ";
    // This command words its refusal differently from the fs_ tools.
    if (std::string(calls[i].cmd) == "write_text_file_with_dirs") refused = "err Refusing to write into system path: ";
    if (args.contains("src")) {
      // The first of src, dst that is refused.
      const auto src = args["src"].get<std::string>();
      // Good enough for this table, where a source outside /home/u is one the guard refuses. With
      // src "/etc/hosts" the answer names the source; with src "/home/u/keep.txt" and dst "/etc"
      // it names "/etc". A new row with a harmless source elsewhere would need another test here.
      const bool src_refused = src.rfind("/home/u", 0) != 0;
      EXPECT_EQ(answers[i], refused + (src_refused ? src : args["dst"].get<std::string>())) << calls[i].args;
    } else {
      EXPECT_EQ(answers[i], refused + shown) << calls[i].cmd << " " << calls[i].args;
    }
  }
  EXPECT_EQ(snapshot(at("etc")), before);
  EXPECT_EQ(snapshot(at("usr")), before_usr);
  EXPECT_EQ(std::make_pair(snapshot(at("bin")), snapshot(at("sbin"))), before_bins);
  EXPECT_EQ(snapshot(at("boot")), before_boot);
  EXPECT_FALSE(exists(at("usr/binx")));
  // keep.txt is the source of two refused moves and one refused copy, so it must still be in place
  // with its content.
  EXPECT_EQ(get(at("home/u/keep.txt")), "planted");
  // /home/u is not covered by the snapshots, so the target of the refused move and copy of
  // /etc/hosts is looked up separately.
  EXPECT_FALSE(exists(at("home/u/h")));
}

TEST_F(SystemRoot, walks_from_the_root_skip_the_system_folders) {
  lay_out_root();
  const std::vector<Call> calls = {
      {"fs_list_directory", R"({"path":"/","recursive":true})"},
      {"fs_search_files", R"({"root":"/","pattern":""})"},
      {"fs_search_content", R"({"root":"/","query":"planted"})"},
      {"write_text_file_with_dirs", R"({"path":"/boot/notes.md","contents":"n"})"},
  };
  const auto answers = run_in_root(calls);
  if (answers.empty()) GTEST_SKIP() << "cannot chroot here (needs root)";
  ASSERT_EQ(answers.size(), calls.size());

  // An answer is "ok " followed by JSON. The prefix is asserted first, because substr(3) of an
  // error text would not parse.
  ASSERT_EQ(answers[0].rfind("ok ", 0), 0u) << answers[0];
  std::vector<std::string> listed;
  for (const auto& e : nlohmann::json::parse(answers[0].substr(3))) listed.push_back(e["path"]);
  auto has = [](const std::vector<std::string>& v, const std::string& p) {
    return std::find(v.begin(), v.end(), p) != v.end();
  };
  EXPECT_TRUE(has(listed, "/etc"));  // listed, not entered
  EXPECT_FALSE(has(listed, "/etc/hosts"));
  EXPECT_TRUE(has(listed, "/usr/bin"));
  EXPECT_FALSE(has(listed, "/usr/bin/tool"));
  EXPECT_TRUE(has(listed, "/usr/share/doc.txt"));
  EXPECT_FALSE(has(listed, "/boot/cfg"));
  // The link appears under its own name as an entry of /home/u.
  EXPECT_TRUE(has(listed, "/home/u/etc-link"));

  ASSERT_EQ(answers[1].rfind("ok ", 0), 0u) << answers[1];
  const auto found = nlohmann::json::parse(answers[1].substr(3)).get<std::vector<std::string>>();
  // Stricter than the listing above: a search leaves out the listed folders themselves as well as
  // what they hold, so "/etc" must be missing here although the listing shows it.
  for (const char* never : {"/etc", "/etc/hosts", "/usr/bin", "/usr/bin/tool", "/bin", "/sbin", "/boot", "/boot/cfg"}) {
    EXPECT_FALSE(has(found, never)) << never;
  }
  EXPECT_TRUE(has(found, "/usr/share/doc.txt"));
  EXPECT_TRUE(has(found, "/home/u/keep.txt"));

  ASSERT_EQ(answers[2].rfind("ok ", 0), 0u) << answers[2];
  std::vector<std::string> matched;
  for (const auto& m : nlohmann::json::parse(answers[2].substr(3))) matched.push_back(m["path"]);
  // The walk's order depends on the file system, so the paths are sorted before they are compared.
  std::sort(matched.begin(), matched.end());
  // Eight files hold the word, and six of them lie in system folders. The two left also show that
  // etc-link was not followed, or its hosts file would appear.
  EXPECT_EQ(matched, (std::vector<std::string>{"/home/u/keep.txt", "/usr/share/doc.txt"}));

  EXPECT_EQ(answers[3], "ok null");  // its own list has no "/boot/"
  // Read by the parent, to show that the "ok" above stands for a real write.
  EXPECT_EQ(get(at("boot/notes.md")), "n");
}

}  // namespace
}  // namespace ovd

// The path guards and the size limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/result.hpp"
#include "files_fixture.hpp"
#include "lib/files/path_guard.hpp"
#include "lib/files/size_limits.hpp"

namespace ovd::files {
namespace {

// Checks the path guards in two ways: as pure text rules over tables of literal paths, and against
// real links made in a temporary folder. The text tests pass the working directory as an argument
// and need no files, while the fixture tests run with the temporary folder as the current
// directory. Later tests cover how an extension is taken from a name, the chat allowlist built on
// canonical paths, the length limits at their exact edges and the wording of system errors. Error
// texts are compared whole, so rewording a message breaks them.
struct PrefixCase {
  const char* path;
  const char* cwd;
  bool refused;
};

TEST(SystemPathGuard, prefix_table_refuses_every_spelling_of_a_listed_location) {
  const PrefixCase cases[] = {
      {"C:\\Windows\\Temp\\x.txt", "/home/u", true},
      {"c:\\WINDOWS\\x", "/home/u", true},
      {"C:/Windows/x", "/home/u", true},
      {"C:\\Program Files (x86)\\App\\a.cfg", "/home/u", true},
      {"C:\\Program Files\\App\\a.cfg", "/home/u", true},
      {"C:\\ProgramData\\Microsoft\\y", "/home/u", true},
      {"c:\\windowsapps\\x", "/home/u", true},  // no boundary rule
      {"\\\\?\\C:\\Windows\\x", "/home/u", true},
      {"system32\\x", "C:\\Windows", true},
      {"..\\..\\Windows\\x", "C:\\Users\\u", true},
      {"C:\\ProgramData\\Other\\y", "/home/u", false},
      {"D:\\Windows\\x", "/home/u", false},
      {"/etc/hosts", "/home/u", true},
      {"/usr/bin/env", "/home/u", true},
      {"/usr/binx", "/home/u", true},
      {"/bin/sh", "/home/u", true},
      {"/sbin/init", "/home/u", true},
      {"/boot/x", "/home/u", true},
      {"/system/y", "/home/u", true},
      {"/ETC/Hosts", "/home/u", true},
      {"/etc/", "/home/u", true},
      {"/home/u/../../etc/hosts", "/home/u", true},
      {"/./etc//passwd", "/home/u", true},
      {"etc/passwd", "/", true},
      {"x/../etc/passwd", "/", true},
      {"../../../../bin/ls", "/home/u", true},
      {"/etc", "/home/u", false},  // the folder's own name: see the folder form
      {"/home/u", "/home/u", false},
      {"/home/u/etc/x", "/home/u", false},
      {"/usr/local/bin/x", "/home/u", false},
      {"notes.md", "/home/u", false},
      {"", "/home/u", false},
  };
  for (const auto& c : cases) {
    // The working directory is part of the message because a relative row such as "etc/passwd" is
    // refused only because of where it starts.
    EXPECT_EQ(matches_prefixes(c.path, c.cwd, kProtectedPrefixes), c.refused) << c.path << " from " << c.cwd;
  }
}

TEST(SystemPathGuard, write_refusal_list_is_the_same_less_boot) {
  const PrefixCase cases[] = {
      {"C:\\Windows\\x.md", "/home/u", true}, {"/etc/x.md", "/home/u", true},
      {"/usr/bin/x.md", "/home/u", true},     {"/boot/notes.md", "/home/u", false},
      {"/home/u/notes.md", "/home/u", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches_prefixes(c.path, c.cwd, kWriteRefusalPrefixes), c.refused) << c.path;
  }
  // The sizes are pinned so that a prefix added to or dropped from either list fails here, even
  // when no row above happens to use it.
  EXPECT_EQ(kProtectedPrefixes.size(), 10u);
  EXPECT_EQ(kWriteRefusalPrefixes.size(), 9u);
}

TEST(SystemPathGuard, absolute_form_is_made_on_the_text_alone) {
  struct Case {
    const char* path;
    const char* cwd;
    const char* expected;
  };
  const Case cases[] = {
      {"a/./b/../c", "/cwd", "/cwd/a/c"},
      {"/x/y/", "/cwd", "/x/y/"},
      {"..", "/", "/"},
      {"/../../etc", "/cwd", "/etc"},
      {"C:\\Users\\u\\..\\..\\Windows\\x", "/cwd", "C:/Windows/x"},
      {"\\\\?\\C:\\x", "/cwd", "C:/x"},
      {"system32", "C:\\Windows", "C:/Windows/system32"},
  };
  for (const auto& c : cases) EXPECT_EQ(absolute_form(c.path, c.cwd), c.expected) << c.path;
}

TEST(SystemPathGuard, a_folder_settles_once_longer_than_every_prefix_and_unrefused) {
  const PrefixCase cases[] = {
      {"/tmp/ovd-files-abcdefghijklmnop", "/", true},      {"/tmp", "/", false},  // a child could still match
      {"/etc/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "/", false},                        // refused itself
      {"rel", "/home/user/some/long/folder/path", false},                         // the text as sent is short
      {"C:\\ProgramData\\Microsofx", "/", true},
  };
  for (const auto& c : cases) {
    // Here the refused field holds the expected answer of settles_prefixes: true means that the
    // text of paths below this folder can no longer come to match a prefix. The long /etc row
    // fails although its length would do, because it already matches one.
    EXPECT_EQ(settles_prefixes(c.path, c.cwd, kProtectedPrefixes), c.refused) << c.path;
  }
}

// The temporary folder is the current directory here, so a relative row such as "etc-link/hosts"
// reaches the links that the test creates.
class HostPathGuard : public ovd::testing::TempDirTest {};

// The host's form: a folder is also tested with "/" appended, and the
// canonical location of the longest existing ancestor is tested too. Only
// resolves paths; nothing outside the temporary folder is touched.
TEST_F(HostPathGuard, folder_form_and_links_into_listed_locations_are_refused) {
  ASSERT_EQ(::symlink("/etc", at("etc-link").c_str()), 0);
  // The target does not exist, yet the guard has to judge where the link would lead, since
  // creating a file through it would land in /etc.
  ASSERT_EQ(::symlink("/etc/ovd-test-never-created", at("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("/usr/bin", at("bin-link").c_str()), 0);
  // A relative target is resolved from the folder holding the link and here passes through a
  // second link: rel-dangling/x becomes etc-link/ovd-test-never-created/x and then
  // /etc/ovd-test-never-created/x.
  ASSERT_EQ(::symlink("etc-link/ovd-test-never-created", at("rel-dangling").c_str()), 0);
  put(at("plain/x.txt"), "x");
  struct Case {
    std::string path;
    PathUse use;
    bool refused;
  };
  // The same path can give two answers. As an entry, etc-link resolves to "/etc", which does not
  // match a prefix ending in a separator. As a folder it is tested as "/etc/" and is refused.
  const Case cases[] = {
      {"/etc", PathUse::kEntry, false},
      {"/etc", PathUse::kFolder, true},
      {"/boot", PathUse::kFolder, true},
      {"/home", PathUse::kFolder, false},
      {at("etc-link/hosts"), PathUse::kEntry, true},
      {at("etc-link"), PathUse::kEntry, false},
      {at("etc-link"), PathUse::kFolder, true},
      {at("etc-link/new/folder/x"), PathUse::kEntry, true},
      {"etc-link/hosts", PathUse::kEntry, true},  // relative to the temporary folder
      {at("missing/../etc-link/x"), PathUse::kEntry, true},
      {at("dangling"), PathUse::kEntry, true},
      {at("dangling/below/the/link"), PathUse::kEntry, true},
      {at("rel-dangling/x"), PathUse::kEntry, true},
      {at("bin-link"), PathUse::kEntry, true},  // "/usr/bin" has no trailing separator
      {at("plain/x.txt"), PathUse::kEntry, false},
      {at("plain"), PathUse::kFolder, false},
      {at("plain/new/y.txt"), PathUse::kEntry, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_protected_location(c.path, c.use), c.refused) << c.path;
  }
  auto refusal = guard_system_path(at("etc-link/hosts"), PathUse::kEntry);
  ASSERT_FALSE(refusal);
  // The message repeats the path as the caller sent it, not the /etc/hosts it resolves to.
  EXPECT_EQ(refusal.error().text, "Path is in the system-protected list: " + at("etc-link/hosts"));
  auto write_refusal = guard_write_with_dirs("etc-link/x.md");
  ASSERT_FALSE(write_refusal);
  EXPECT_EQ(write_refusal.error().text, "Refusing to write into system path: etc-link/x.md");
}

TEST(SystemPathGuard, is_system_protected_path_uses_the_current_directory) {
  // The current directory belongs to the whole process, so it is saved here and put back at the
  // end. The two checks in between are EXPECT, which carry on after a failure, so the restoring
  // call is still reached.
  const auto old = current_dir();
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_TRUE(is_system_protected_path("etc/hosts"));
  EXPECT_FALSE(is_system_protected_path("home/u"));
  ASSERT_EQ(::chdir(old.c_str()), 0);
}

TEST(FileExtension, text_after_the_last_dot_not_a_leading_one) {
  struct Case {
    const char* name;
    const char* ext;  // nullptr: none
  };
  // "No extension" and "empty extension" are different results: "Makefile" gives none, while
  // "trailing." gives an empty text. In "..x" the last dot is the second character, not the
  // leading one, so "x" counts.
  const Case cases[] = {{"notes.TXT", "TXT"}, {"a.tar.gz", "gz"}, {"Makefile", nullptr},
                        {".bashrc", nullptr}, {"..x", "x"},       {"trailing.", ""}};
  for (const auto& c : cases) {
    const auto ext = file_extension(c.name);
    if (!c.ext) {
      EXPECT_FALSE(ext) << c.name;
    } else {
      // ASSERT stops the test before an empty optional would be dereferenced on the next line.
      ASSERT_TRUE(ext) << c.name;
      EXPECT_EQ(*ext, c.ext);
    }
  }
}

class ChatFileGuard : public ovd::testing::TempDirTest {};

// The files "notes.TXT" and the link "notes.txt" exist side by side, so this test needs a file
// system that tells letter case apart.
TEST_F(ChatFileGuard, allowlist_by_the_lower_cased_extension_of_the_canonical_path) {
  for (const char* name :
       {"notes.TXT", "report.PDF", "script.exe", "Makefile", ".bashrc", "data.bin", "real.md", "a.tar.GZ"}) {
    put(at(name), "x");
  }
  // An allowed name that points to a refused type; the next link is the reverse. Together they
  // show that the link's own extension has no say.
  ASSERT_EQ(::symlink("data.bin", at("notes.txt").c_str()), 0);
  ASSERT_EQ(::symlink("real.md", at("alias.bin").c_str()), 0);
  struct Case {
    std::string path;
    std::string outcome;  // the canonical path, or the error text
  };
  const Case cases[] = {
      {"notes.TXT", at("notes.TXT")},
      {"./report.PDF", at("report.PDF")},
      {at("alias.bin"), at("real.md")},  // the target's extension decides
      {"script.exe", "File extension 'exe' is not in the allowlist"},
      {"Makefile", "File extension '' is not in the allowlist"},
      {".bashrc", "File extension '' is not in the allowlist"},
      {"notes.txt", "File extension 'bin' is not in the allowlist"},
      {"a.tar.GZ", "File extension 'gz' is not in the allowlist"},
      {"missing.txt", "Cannot resolve path missing.txt: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto r = check_chat_file(c.path);
    // One string serves for both outcomes: a canonical path starts with "/", which none of the
    // error texts do. The expected paths come from at(), so they match only while root_ itself
    // contains no link.
    EXPECT_EQ(r ? *r : r.error().text, c.outcome) << c.path;
  }
  EXPECT_EQ(kChatExtensions.size(), 24u);
}

TEST(SizeLimits, limits_are_inclusive) {
  struct Case {
    std::uint64_t length, limit;
    const char* error;  // nullptr: passes
  };
  // Each limit is tested at its exact value and one byte above. The values are 5, 20 and 50 times
  // 1,048,576 bytes, so 5,242,880 passes as a chat read and 5,242,881 fails.
  const Case cases[] = {
      {5'242'880, kChatReadLimit, nullptr},
      {5'242'881, kChatReadLimit, "File too large (5242881 bytes, limit 5242880)"},
      {20'971'520, kReadLimit, nullptr},
      {20'971'521, kReadLimit, "File too large (20971521 bytes, limit 20971520)"},
      {52'428'800, kWriteLimit, nullptr},
      {52'428'801, kWriteLimit, "File too large (52428801 bytes, limit 52428800)"},
      {0, kChatReadLimit, nullptr},
  };
  for (const auto& c : cases) {
    auto r = check_file_length(c.length, c.limit);
    if (c.error) {
      ASSERT_FALSE(r) << c.length;
      EXPECT_EQ(r.error().text, c.error);
    } else {
      EXPECT_TRUE(r) << c.length;
    }
  }
  // Content held in memory has its own check with the same 52,428,800 byte edge, but its message
  // leaves out the limit.
  EXPECT_TRUE(check_content_length(52'428'800));
  auto over = check_content_length(52'428'801);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, "Content too large (52428801 bytes)");
}

TEST(OsError, operation_path_and_the_systems_description) {
  // os_error takes either an errno value, which it turns into the system's description, or a ready
  // text that it appends as it is.
  EXPECT_EQ(os_error("Cannot stat ", "x", ENOENT).text, "Cannot stat x: No such file or directory");
  EXPECT_EQ(os_error("Failed to read ", "x", std::string_view("not a regular file")).text,
            "Failed to read x: not a regular file");
}

}  // namespace
}  // namespace ovd::files

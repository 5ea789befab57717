// The file access layer: bounded reads of regular files only, path pieces.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <string>

#include "lib/files/file_io.hpp"
#include "files_fixture.hpp"

namespace ovd::files {
namespace {

class FileIo : public ovd::testing::TempDirTest {};

TEST_F(FileIo, reads_are_bounded_by_the_limit_plus_one_byte_whatever_the_metadata_says) {
  put(at("ten"), "0123456789");
  std::string out;
  EXPECT_TRUE(read_regular_file(at("ten"), 10, out).ok());
  EXPECT_EQ(out, "0123456789");
  const auto over = read_regular_file(at("ten"), 9, out);
  EXPECT_EQ(over.code, EFBIG);
  EXPECT_EQ(out.size(), 10u);  // the limit plus one byte, no more

  // /proc files report a length of 0 and still have content.
  EXPECT_TRUE(read_regular_file("/proc/self/status", 1 << 20, out).ok());
  EXPECT_NE(out.find("Name:"), std::string::npos);
  EXPECT_EQ(read_regular_file("/proc/self/status", 10, out).code, EFBIG);
  EXPECT_EQ(out.size(), 11u);
}

TEST_F(FileIo, only_regular_files_are_opened_for_content) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  std::string out;
  for (const std::string& p : {std::string("/dev/zero"), std::string("/dev/null"), at("fifo")}) {
    const auto s = read_regular_file(p, 100, out);
    EXPECT_EQ(s.own, kNotRegularFile) << p;
  }
  EXPECT_EQ(read_regular_file(root_, 100, out).code, EISDIR);
  platform::UniqueFd fd;
  EXPECT_EQ(open_regular_for_write("/dev/null", O_CREAT | O_TRUNC, fd).own, kNotRegularFile);
  put(at("bad.txt"), "\xC3(");
  EXPECT_EQ(read_regular_text(at("bad.txt"), 100, out).own, kInvalidUtf8);
  EXPECT_EQ(io_error("Failed to read ", "bad.txt", read_regular_text(at("bad.txt"), 100, out)).text,
            "Failed to read bad.txt: file content is not valid UTF-8");
}

TEST(PathPieces, parent_and_join) {
  struct Case {
    const char* path;
    const char* parent;
  };
  const Case parents[] = {{"a/b", "a"},   {"a/b/", "a"}, {"/a", "/"}, {"a", ""},
                          {"/", ""},      {"", ""},      {"a//b", "a"}, {"/x/y/z.md", "/x/y"}};
  for (const auto& c : parents) EXPECT_EQ(parent_path(c.path), c.parent) << c.path;
  EXPECT_EQ(join_path("a", "b"), "a/b");
  EXPECT_EQ(join_path("a/", "b"), "a/b");
  EXPECT_EQ(join_path("/", "etc"), "/etc");
  EXPECT_EQ(join_path(".", "x"), "./x");
}

TEST_F(FileIo, make_directories_accepts_existing_folders_only) {
  EXPECT_TRUE(make_directories(at("a/b/c")).ok());
  EXPECT_TRUE(make_directories(at("a/b/c")).ok());
  EXPECT_TRUE(make_directories(at("a/x/../y")).ok());
  EXPECT_TRUE(exists(at("a/y")));
  put(at("f"), "");
  EXPECT_EQ(make_directories(at("f")).code, EEXIST);
  EXPECT_EQ(make_directories(at("f/sub")).code, ENOTDIR);
}

}  // namespace
}  // namespace ovd::files

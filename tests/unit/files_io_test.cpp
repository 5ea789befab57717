// The file access layer: bounded reads of regular files only, path pieces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files_fixture.hpp"
#include "lib/files/file_io.hpp"
#include "lib/files/path_guard.hpp"

namespace ovd::files {
namespace {

// Exercises the file access layer on real files, folders, links, pipes and devices inside the
// temporary folder and under /dev and /proc. Reads go from opening a path, through the check that
// it is a regular file, to a bounded read. Links::kFollow and Links::kResolved decide whether
// links on the way are accepted. The last tests cover splitting, joining and creating paths.
class FileIo : public ovd::testing::TempDirTest {};

using testing::error_of;

TEST_F(FileIo, reads_are_bounded_by_the_limit_plus_one_byte_whatever_the_metadata_says) {
  put(at("ten"), "0123456789");
  EXPECT_EQ(*read_regular_file(at("ten"), Links::kFollow, 10), "0123456789");
  EXPECT_EQ(error_of(read_regular_file(at("ten"), Links::kFollow, 9)), "File too large");
  // The descriptor is opened separately so that its offset can be asked for after the read;
  // read_regular_file keeps its own out of reach.
  auto fd = open_regular_for_read(at("ten"), Links::kFollow);
  ASSERT_TRUE(fd);
  EXPECT_FALSE(read_bounded(fd->fd.get(), 9));
  EXPECT_EQ(::lseek(fd->fd.get(), 0, SEEK_CUR), 10) << "the limit plus one byte is read, no more";

  // /proc files report a length of 0 and still have content.
  auto status = read_regular_file("/proc/self/status", Links::kFollow, 1 << 20);
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Name:"), std::string::npos);
  EXPECT_EQ(error_of(read_regular_file("/proc/self/status", Links::kFollow, 10)), "File too large");
}

TEST_F(FileIo, only_regular_files_are_opened_for_content) {
  // Opening a pipe that has no writer normally blocks, so an opener that waited would hang this
  // test instead of failing it.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  for (const std::string& p : {std::string("/dev/zero"), std::string("/dev/null"), at("fifo")}) {
    EXPECT_EQ(error_of(read_regular_file(p, Links::kFollow, 100)), kNotRegularFile) << p;
  }
  EXPECT_EQ(error_of(read_regular_file(root_, Links::kFollow, 100)), "Is a directory");
  EXPECT_EQ(error_of(open_regular_for_write("/dev/null", O_CREAT | O_TRUNC)), kNotRegularFile);
  // 0xC3 announces a two-byte UTF-8 sequence, but "(" is not a continuation byte.
  put(at("bad.txt"), "\xC3(");
  EXPECT_EQ(error_of(read_regular_text(at("bad.txt"), Links::kFollow, 100)), kInvalidUtf8);
}

// A resolved path is opened with no link in any component: one put in place
// after the guard resolved the path fails instead of leading elsewhere.
TEST_F(FileIo, resolved_paths_are_opened_without_following_any_link) {
  put(at("real/a.txt"), "a");
  ASSERT_EQ(::symlink(at("real").c_str(), at("link").c_str()), 0);
  ASSERT_EQ(::symlink(at("real/a.txt").c_str(), at("file-link").c_str()), 0);
  EXPECT_EQ(*read_regular_file(at("link/a.txt"), Links::kFollow, 10), "a");
  // One path has the link in a middle component and the other in the last, so refusing only a
  // final link would not pass.
  for (const auto& p : {at("link/a.txt"), at("file-link")}) {
    EXPECT_EQ(error_of(read_regular_file(p, Links::kResolved, 10)), "Too many levels of symbolic links") << p;
    // The flags include O_TRUNC, so following the link would empty real/a.txt. The last check of
    // this test still reads "a" from it.
    EXPECT_EQ(error_of(open_regular_for_write(p, O_CREAT | O_TRUNC)), "Too many levels of symbolic links") << p;
    EXPECT_FALSE(stat_path(p, Links::kResolved)) << p;
  }
  EXPECT_EQ(error_of(make_directories(at("link/sub"))), "Too many levels of symbolic links");
  EXPECT_FALSE(exists(at("real/sub")));
  EXPECT_EQ(*read_regular_file(at("real/a.txt"), Links::kResolved, 10), "a");
}

TEST(PathPieces, parent_and_join) {
  struct Case {
    const char* path;
    const char* parent;
  };
  // Trailing and doubled separators do not count as components: "a/b/" and "a//b" both have parent
  // "a". The root and a bare name have an empty parent.
  const Case parents[] = {{"a/b", "a"}, {"a/b/", "a"}, {"/a", "/"},   {"a", ""},
                          {"/", ""},    {"", ""},      {"a//b", "a"}, {"/x/y/z.md", "/x/y"}};
  for (const auto& c : parents) EXPECT_EQ(parent_path(c.path), c.parent) << c.path;
  EXPECT_EQ(join_path("a", "b"), "a/b");
  EXPECT_EQ(join_path("a/", "b"), "a/b");
  EXPECT_EQ(join_path("/", "etc"), "/etc");
  EXPECT_EQ(join_path(".", "x"), "./x");
}

TEST_F(FileIo, make_directories_accepts_existing_folders_only) {
  EXPECT_TRUE(make_directories(at("a/b/c")).ok());
  EXPECT_TRUE(make_directories(at("a/b/c")).ok());
  put(at("f"), "");
  // A file as the last component and a file in the middle of the path fail with different errors.
  EXPECT_EQ(error_of(make_directories(at("f"))), "File exists");
  EXPECT_EQ(error_of(make_directories(at("f/sub"))), "Not a directory");
}

}  // namespace
}  // namespace ovd::files

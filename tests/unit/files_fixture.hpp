// A private temporary folder for the file command tests, made the current
// directory while a test runs, so relative paths (including Windows-style
// names, which are plain file names here) land inside it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/result.hpp"
#include "temp_dir.hpp"

namespace ovd::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  // An absolute path inside the folder.
  std::string at(const std::string& rel) const { return root_ + "/" + rel; }

  static void put(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
  }
  static std::string get(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }
  // A sparse file of the given length (reads as NUL bytes, valid UTF-8).
  static void sized(const std::string& path, std::uint64_t length) {
    put(path, "");
    std::filesystem::resize_file(path, length);
  }

  TempDir tmp_{"/tmp/ovd-files-"};
  std::string root_ = tmp_.path().string();
  std::filesystem::path old_cwd_;
};

// "ok", or the error text of a failed result.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? "ok" : r.error().text;
}

}  // namespace ovd::testing

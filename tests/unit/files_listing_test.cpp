// Directory listing and the two searches.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "files_fixture.hpp"
#include "lib/commands/listing.hpp"

namespace ovd::commands {
namespace {

// Runs the directory listing and the name and content searches over small trees built in the
// temporary folder. Paths are given relative to that folder, and results are compared in the same
// relative form. The trees are shaped to reach the depth limits, result caps, size limit and
// protected-folder rules, with the expected counts worked out from the tree. Directory order is up
// to the file system, so tests sort the results, look for single paths or compare with a walk made
// on the spot. The helpers build a nested chain of folders and reduce listing records to their
// paths.
class Walks : public ovd::testing::TempDirTest {
 protected:
  // d1/d2/.../dN below base, each folder (base too) holding one file `file`.
  void chain(const std::string& base, int n, const std::string& file) {
    std::string p = base;
    // The loop runs n + 1 times because the base folder gets a file too. With n = 7 it makes 8
    // folders, from the base down to d7, and put creates each one along with its file.
    for (int i = 0; i <= n; ++i) {
      put(at(p + "/" + file), "fixme here\n");
      p += "/d" + std::to_string(i + 1);
    }
  }
  static std::vector<std::string> paths(const std::vector<DirEntry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.path);
    return out;
  }
  static bool has(const std::vector<std::string>& list, const std::string& p) {
    return std::find(list.begin(), list.end(), p) != list.end();
  }
};

TEST_F(Walks, listing_stops_at_5000_entries) {
  ASSERT_EQ(::mkdir(at("many").c_str(), 0755), 0);
  // Each temporary stream creates an empty file and closes it at once, so 6000 files do not use up
  // the descriptors.
  for (int i = 0; i < 6000; ++i) std::ofstream(at("many/f" + std::to_string(i)));
  auto list = fs_list_directory({"many", std::nullopt, std::nullopt});
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 5000u);
  // The extra subfolder shows that the cap covers the whole recursive walk and does not start
  // again in each folder.
  put(at("many/sub/x"), "x");
  EXPECT_EQ(fs_list_directory({"many", true, std::nullopt})->size(), 5000u);
}

TEST_F(Walks, listing_depth_follows_recursive_and_max_depth) {
  chain("t", 7, "f");
  struct Case {
    std::optional<bool> recursive;
    std::optional<std::uint32_t> max_depth;
    std::size_t entries;  // two per folder read: its file and its subfolder
  };
  // The count is two for each level read. With no depth given, levels 0 to 5 make 6 folders and 12
  // entries; a depth of 2 reads 3 folders and gives 6. Without recursion the depth of 10 is
  // ignored.
  const Case cases[] = {
      {true, std::nullopt, 12},  // start folder and levels 1..5 read
      {true, 0u, 2},
      {true, 2u, 6},
      {false, 10u, 2},
      {std::nullopt, std::nullopt, 2},
  };
  for (const auto& c : cases) {
    auto list = fs_list_directory({"t", c.recursive, c.max_depth});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), c.entries) << c.max_depth.value_or(99);
  }
  auto deep = paths(*fs_list_directory({"t", true, std::nullopt}));
  // d6 appears because it is an entry of d5, the last folder read, but its own file does not.
  EXPECT_TRUE(has(deep, "t/d1/d2/d3/d4/d5/d6"));
  EXPECT_FALSE(has(deep, "t/d1/d2/d3/d4/d5/d6/f"));
}

TEST_F(Walks, listing_records_are_depth_first_and_links_are_not_entered) {
  put(at("r/a/x.txt"), "12345");
  put(at("r/b/y.txt"), "y");
  ASSERT_EQ(::symlink(at("r/a").c_str(), at("r/link").c_str()), 0);
  auto list = fs_list_directory({"r/", true, std::nullopt});
  ASSERT_TRUE(list);
  const auto p = paths(*list);
  // The five records are a, a/x.txt, b, b/y.txt and link. Entering the link would add a sixth. The
  // trailing "/" of the start path does not lead to doubled separators.
  ASSERT_EQ(p.size(), 5u);
  const auto a = std::find(p.begin(), p.end(), "r/a") - p.begin();
  const auto b = std::find(p.begin(), p.end(), "r/b") - p.begin();
  // Whether a or b comes first is left open, so only the record right after each folder is
  // checked.
  EXPECT_EQ(p[static_cast<std::size_t>(a) + 1], "r/a/x.txt");  // the subtree right after its folder
  EXPECT_EQ(p[static_cast<std::size_t>(b) + 1], "r/b/y.txt");
  for (const auto& e : *list) {
    if (e.name == "link") {
      EXPECT_FALSE(e.is_dir);
    }
    if (e.name == "a") {
      EXPECT_TRUE(e.is_dir);
    }
    if (e.name == "x.txt") {
      EXPECT_EQ(e.size, 5u);
      EXPECT_FALSE(e.is_dir);
      EXPECT_TRUE(e.modified && e.modified->front() == '@');
    }
  }
}

TEST_F(Walks, unreadable_start_fails_the_listing_but_not_the_searches) {
  auto list = fs_list_directory({"missing", true, std::nullopt});
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().text, "Cannot read directory missing: No such file or directory");
  put(at("file.txt"), "x");
  EXPECT_EQ(fs_list_directory({"file.txt", std::nullopt, std::nullopt}).error().text,
            "Cannot read directory file.txt: Not a directory");
  // A search treats a start folder that it cannot read as one without results, whereas the listing
  // reports the error.
  EXPECT_TRUE(fs_search_files({"missing", "", std::nullopt})->empty());
  EXPECT_TRUE(fs_search_content({"missing", "", std::nullopt, std::nullopt})->empty());
}

// A drive laid out in the temporary folder: "C:/Windows" compares like
// C:\Windows, so the walks meet protected folders without touching real ones.
TEST_F(Walks, protected_folders_are_listed_but_never_entered_or_reported) {
  put(at("C:/Windows/system32/report.dll"), "fixme");
  put(at("C:/Program Files/App/report.exe"), "fixme");
  put(at("C:/Users/u/report.txt"), "fixme");
  const auto list = paths(*fs_list_directory({"C:", true, std::nullopt}));
  EXPECT_TRUE(has(list, "C:/Windows"));
  EXPECT_TRUE(has(list, "C:/Program Files"));
  EXPECT_FALSE(has(list, "C:/Windows/system32"));
  EXPECT_FALSE(has(list, "C:/Program Files/App"));
  EXPECT_TRUE(has(list, "C:/Users/u/report.txt"));

  // The searches are stricter than the listing: a protected folder is not even reported by name.
  // What remains is a single chain of folders, so the order is fixed and needs no sorting.
  const auto names = *fs_search_files({"C:", "", std::nullopt});
  EXPECT_EQ(names, (std::vector<std::string>{"C:/Users", "C:/Users/u", "C:/Users/u/report.txt"}));
  const auto lines = *fs_search_content({"C:", "fixme", std::nullopt, std::nullopt});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].path, "C:/Users/u/report.txt");

  EXPECT_EQ(fs_list_directory({"C:/Windows", std::nullopt, std::nullopt}).error().text,
            "Path is in the system-protected list: C:/Windows");
  EXPECT_EQ(fs_list_directory({"/etc", std::nullopt, std::nullopt}).error().text,
            "Path is in the system-protected list: /etc");
  // The start folder is judged by where it leads, so a link to /etc is refused with or without a
  // trailing separator.
  ASSERT_EQ(::symlink("/etc", at("etc-link").c_str()), 0);
  EXPECT_EQ(fs_search_files({"etc-link", "", std::nullopt}).error().text,
            "Path is in the system-protected list: etc-link");
  EXPECT_EQ(fs_search_content({"etc-link/", "", std::nullopt, std::nullopt}).error().text,
            "Path is in the system-protected list: etc-link/");
}

// Below a long folder the text test is skipped, except for names holding
// "\\", which the text rule reads as separators.
TEST_F(Walks, backslash_names_below_long_folders_are_still_tested) {
  const std::string deep = "C:/Users/u/a-folder-name-longer-than-any-prefix";
  // On disk this is one folder with backslashes in its name. Read as separators, its three ".."
  // climb from the long folder past u and Users to C:, giving C:/Windows/inside.txt, which is
  // protected.
  put(at(deep + "/..\\..\\..\\Windows/inside.txt"), "fixme");
  put(at(deep + "/plain/inside.txt"), "fixme");
  auto found = *fs_search_files({"C:/Users/u", "", std::nullopt});
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{deep, deep + "/plain", deep + "/plain/inside.txt"}));
}

TEST_F(Walks, links_into_protected_folders_are_not_searched) {
  put(at("s/own.txt"), "localhost here\n");
  ASSERT_EQ(::symlink(at("s/own.txt").c_str(), at("s/own-link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("/etc/hosts", at("s/hosts.txt").c_str()), 0);
  // The empty query matches every name, so hosts.txt can only be absent because of where its link
  // leads.
  const auto found = *fs_search_files({"s", "", std::nullopt});
  EXPECT_FALSE(has(found, "s/hosts.txt"));
  EXPECT_TRUE(has(found, "s/own-link.txt"));
  std::vector<std::string> matched;
  const auto all = *fs_search_content({"s", "", std::nullopt, std::nullopt});
  for (const auto& m : all) matched.push_back(m.path);
  EXPECT_TRUE(has(matched, "s/own.txt"));
  EXPECT_TRUE(has(matched, "s/own-link.txt"));  // a link to an allowed file is read
  EXPECT_FALSE(has(matched, "s/hosts.txt"));
}

TEST_F(Walks, name_search_is_case_insensitive_capped_and_six_levels_deep) {
  put(at("n/report.pdf"), "");
  put(at("n/sub/Q1-Report-final.docx"), "");
  put(at("n/other.txt"), "");
  const auto found = *fs_search_files({"n", "REPORT", std::nullopt});
  EXPECT_EQ(found.size(), 2u);
  EXPECT_TRUE(has(found, "n/report.pdf"));
  EXPECT_TRUE(has(found, "n/sub/Q1-Report-final.docx"));
  // A cap of 0 means no results, not an unlimited search.
  EXPECT_TRUE(fs_search_files({"n", "", 0u})->empty());

  ASSERT_EQ(::mkdir(at("wide").c_str(), 0755), 0);
  for (int i = 0; i < 250; ++i) std::ofstream(at("wide/f" + std::to_string(i)));
  // Without a cap the name search stops at 200, so 250 files are enough to show the default.
  EXPECT_EQ(fs_search_files({"wide", "", std::nullopt})->size(), 200u);
  EXPECT_EQ(fs_search_files({"wide", "", 7u})->size(), 7u);

  // The chain has 9 folders, levels 0 to 8, each with one matching file. The folder names do not
  // contain "hit", so the count equals the number of folders read.
  chain("deep", 8, "hit.txt");
  const auto deep = *fs_search_files({"deep", "hit", std::nullopt});
  EXPECT_EQ(deep.size(), 7u);  // folders at levels 0..6 are read
  EXPECT_TRUE(has(deep, "deep/d1/d2/d3/d4/d5/d6/hit.txt"));
  EXPECT_FALSE(has(deep, "deep/d1/d2/d3/d4/d5/d6/d7/hit.txt"));

  const auto tree = *fs_search_files({"n", "", std::nullopt});
  const auto sub = std::find(tree.begin(), tree.end(), "n/sub");
  ASSERT_NE(sub, tree.end());
  EXPECT_EQ(*(sub + 1), "n/sub/Q1-Report-final.docx");  // a folder before its contents
}

TEST_F(Walks, invalid_names_are_replaced_not_dropped) {
  // The byte 0xFF never occurs in valid UTF-8. In results it becomes U+FFFD, which is the three
  // bytes EF BF BD.
  put(at("u/bad\xFF.txt"), "fixme\n");
  const auto found = *fs_search_files({"u", "bad", std::nullopt});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "u/bad\xEF\xBF\xBD.txt");
  const auto list = *fs_list_directory({"u", std::nullopt, std::nullopt});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "bad\xEF\xBF\xBD.txt");
  // A match proves that the file was opened by its raw name, because no file with the replaced
  // name exists on disk.
  const auto lines = *fs_search_content({"u", "fixme", std::nullopt, std::vector<std::string>{"txt"}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].path, "u/bad\xEF\xBF\xBD.txt");
}

TEST_F(Walks, content_search_filters_by_extension_size_and_encoding) {
  put(at("c/notes.md"), "# FIXME later\n");
  put(at("c/code.rs"), "// fixme\n");
  // The length is given explicitly because the text contains NUL bytes, at which a plain literal
  // would end. The final 0xFF makes the content invalid as UTF-8.
  put(at("c/u16.txt"), std::string("f\0i\0x\0m\0e\0\xFF", 11));
  sized(at("c/big.log"), 6 * 1000 * 1000);
  put(at("c/exact.log"), std::string(5'242'880 - 6, 'a') + "fixme\n");
  // The pipe has a wanted extension but no writer, so a search that waited on it would hang.
  ASSERT_EQ(::mkfifo(at("c/pipe.md").c_str(), 0600), 0);
  auto run = [&](std::optional<std::vector<std::string>> ext) {
    std::vector<std::string> out;
    // The result gets a name before the loop, since looping directly over a dereferenced temporary
    // could leave the range pointing into a destroyed object.
    const auto found = *fs_search_content({"c", "fixme", std::nullopt, ext});
    for (const auto& m : found) out.push_back(m.path);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(run(std::nullopt), (std::vector<std::string>{"c/code.rs", "c/exact.log", "c/notes.md"}));
  // Wanted extensions are compared without regard to case and are written without the dot. No list
  // means no filter, while an empty list matches nothing.
  EXPECT_EQ(run(std::vector<std::string>{"MD"}), (std::vector<std::string>{"c/notes.md"}));
  EXPECT_TRUE(run(std::vector<std::string>{".md"}).empty());
  EXPECT_TRUE(run(std::vector<std::string>{}).empty());
  // 6 MB with the match at its start: skipped for its size.
  {
    // Opening for both input and output keeps the existing 6,000,000 bytes and overwrites only the
    // first six. Output mode alone would cut the file down to a size that is searched.
    std::fstream f(at("c/big.log"), std::ios::in | std::ios::out | std::ios::binary);
    f << "fixme\n";
  }
  EXPECT_EQ(run(std::vector<std::string>{"log"}), (std::vector<std::string>{"c/exact.log"}));
}

TEST_F(Walks, content_search_lines_numbers_and_content) {
  // The line is 1000 bytes long, 6 plus 994, so the result has to be cut to its first 300.
  const std::string long_line = "fixme " + std::string(994, 'x');
  put(at("l/a.txt"), "first\r\nsecond FIXME\r\n" + long_line + "\nlast fixme");
  put(at("l/b.txt"), "\xC3\x85SE\nno\n");
  put(at("l/c.txt"), "abc\r\nxyz\nlone c\rd here\n");
  auto a = *fs_search_content({"l/a.txt", "", std::nullopt, std::nullopt});  // not a folder: nothing
  EXPECT_TRUE(a.empty());
  auto m = *fs_search_content({"l", "fixme", std::nullopt, std::vector<std::string>{"txt"}});
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].line, 2u);
  EXPECT_EQ(m[0].content, "second FIXME");  // no "\r", not lower-cased
  EXPECT_EQ(m[1].line, 3u);
  EXPECT_EQ(m[1].content, long_line.substr(0, 300));
  EXPECT_EQ(m[2].line, 4u);
  EXPECT_EQ(m[2].content, "last fixme");

  // The query is a lower-case letter outside ASCII and the file holds its capital, so case folding
  // goes beyond ASCII while the reported text keeps the capital.
  auto u = *fs_search_content({"l", "\xC3\xA5se", std::nullopt, std::nullopt});
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0].content, "\xC3\x85SE");
  // The "\r" before a "\n" belongs to the line ending and cannot be matched. One in the middle of
  // a line stays part of the text, as the next search shows.
  EXPECT_TRUE(fs_search_content({"l", "abc\r", std::nullopt, std::nullopt})->empty());
  auto lone = *fs_search_content({"l", "c\rd", std::nullopt, std::nullopt});
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_EQ(lone[0].line, 3u);

  auto every = *fs_search_content({"l", "", std::nullopt, std::vector<std::string>{"txt"}});
  // A final newline does not start another, empty line, and a last line without one still counts.
  EXPECT_EQ(every.size(), 4u + 2u + 3u);  // a.txt, b.txt and c.txt line by line
  EXPECT_EQ(fs_search_content({"l", "", 5u, std::nullopt})->size(), 5u);
  EXPECT_TRUE(fs_search_content({"l", "", 0u, std::nullopt})->empty());
}

TEST_F(Walks, content_search_stops_at_level_seven) {
  chain("deep", 8, "f.txt");
  auto m = *fs_search_content({"deep", "fixme", std::nullopt, std::nullopt});
  // Nine folders hold a match, and levels 0 to 6 are read, which gives seven.
  EXPECT_EQ(m.size(), 7u);
  for (const auto& x : m) EXPECT_EQ(x.path.find("/d7/"), std::string::npos) << x.path;
}

// The searches walk several folders at once; the answer is still the
// depth-first walk in listing order, and a cap takes its first results.
TEST_F(Walks, searches_answer_in_walk_order_whatever_the_threads_and_the_cap) {
  // Each file holds one "hit", so the content search gives one match per file and its results can
  // be compared with the file list one by one.
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b)
      for (int f = 0; f < 4; ++f)
        put(at("w/a" + std::to_string(a) + "/b" + std::to_string(b) + "/f" + std::to_string(f)), "x\nhit\n");
  // The single-threaded walk in listing order, for reference.
  std::vector<std::string> names;
  // The lambda calls itself, so it needs a named std::function. It returns nothing because
  // ASSERT_NE leaves the enclosing function with a plain return.
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    DIR* d = ::opendir(at(dir).c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      names.push_back(dir + "/" + name);
      // Recursion relies on the file system filling in d_type. If folders were not marked as such,
      // the count check below would fail before any search is compared.
      if (e->d_type == DT_DIR) walk(dir + "/" + name);
    }
    ::closedir(d);
  };
  walk("w");
  // Only file names start with "f", so filtering on "/f" leaves the files in walk order, the order
  // expected of content matches.
  std::vector<std::string> files;
  for (const auto& n : names)
    if (n.find("/f") != std::string::npos) files.push_back(n);
  // There are 6 outer folders, 36 inner ones and 144 files, 186 entries in all, far below the cap
  // of the first search.
  ASSERT_EQ(names.size(), 6u + 36u + 144u);
  EXPECT_EQ(*fs_search_files({"w", "", 1'000'000}), names);
  // Each outer folder accounts for 31 entries: itself, 6 inner folders and 24 files. A cap of 43
  // therefore ends 12 entries into the second one, so results from several folders must be joined
  // in order before the cut.
  for (std::uint64_t cap : {1u, 2u, 7u, 43u, 100u}) {
    EXPECT_EQ(*fs_search_files({"w", "", cap}), std::vector<std::string>(names.begin(), names.begin() + cap)) << cap;
    const auto matches = *fs_search_content({"w", "hit", cap, std::nullopt});
    // The size is asserted first because the loop below indexes matches up to the cap.
    ASSERT_EQ(matches.size(), cap);
    for (std::size_t i = 0; i < cap; ++i) EXPECT_EQ(matches[i].path, files[i]) << cap << " " << i;
  }
}

}  // namespace
}  // namespace ovd::commands

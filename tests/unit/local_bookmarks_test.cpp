/*
 * Checks how bookmark files of Chromium-family browsers become one flat list, from the file format
 * up to the command's JSON answer. The fixture tests write bookmark files under a temporary config
 * folder and pass labelled paths to read_bookmarks, checking order, filtering, duplicates and
 * damaged input. The command test goes through the dispatcher instead, with XDG_CONFIG_HOME
 * pointing at the same folder, so the paths come from the environment. The last test checks that
 * path lookup alone and needs no files. Environment changes are process-wide and are undone when
 * their guard goes out of scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "command_answer.hpp"
#include "lib/commands/bookmarks.hpp"
#include "lib/platform/bookmark_sources.hpp"
#include "no_app.hpp"
#include "temp_dir.hpp"

namespace ovd::commands {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for the test's duration.
class EnvVar {
 public:
  // The old value is copied before setenv or unsetenv runs, since either may invalidate the
  // pointer getenv returned. A nullopt value removes the variable, while "" sets it to empty, and
  // the tests need both states.
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // A variable that was absent before is removed again rather than left empty.
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// gtest builds a new fixture object for each test, so files written by one test are not seen by
// the next. root_ refers into tmp_ and must stay declared after it.
class LocalBookmarks : public ::testing::Test {
 protected:
  // Creates missing parent folders and replaces an existing file. The stream is a temporary, so it
  // is flushed and closed at the end of the statement, before a test reads the path.
  void write(const std::string& relative, const std::string& content) {
    const fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string chrome() const { return (root_ / "google-chrome/Default/Bookmarks").string(); }
  std::string edge() const { return (root_ / "microsoft-edge/Default/Bookmarks").string(); }

  testing::TempDir tmp_{"/tmp/ovd-bookmarks-"};
  const fs::path& root_ = tmp_.path();
};

// A braced list of pairs whose first items are strings becomes a JSON object, not an array of
// arrays.
nlohmann::json url_node(const std::string& name, const std::string& url) {
  return {{"type", "url"}, {"name", name}, {"url", url}};
}
// The children as a vector: a braced list of one element reads as that
// element, not as an array of it, with some compilers' json initialisation.
nlohmann::json folder_node(const std::string& name, std::vector<nlohmann::json> children) {
  return {{"type", "folder"}, {"name", name}, {"children", nlohmann::json(std::move(children))}};
}
// Builds a whole bookmark file as text. A root passed as null is left out altogether, so most
// tests produce a file with only bookmark_bar.
std::string file_with(nlohmann::json bar, nlohmann::json other = nullptr, nlohmann::json synced = nullptr) {
  nlohmann::json roots = {{"bookmark_bar", std::move(bar)}};
  if (!other.is_null()) roots["other"] = std::move(other);
  if (!synced.is_null()) roots["synced"] = std::move(synced);
  return nlohmann::json{{"checksum", "x"}, {"roots", roots}, {"version", 1}}.dump();
}

TEST_F(LocalBookmarks, walk_order_folders_titles_and_filters) {
  // Roots are read bar, other, synced whatever their order in the file.
  nlohmann::json doc = nlohmann::json::parse(file_with(
      folder_node(
          "Bar",
          {url_node("", "https://a.example/"),
           folder_node("Work", {url_node("Docs", "https://docs.example/"),
                                folder_node("", {url_node("Deep", "http://deep.example/"),
                                                 folder_node("X", {url_node("X1", "https://x.example/")})})}),
           url_node("Script", "javascript:alert(1)"), url_node("File", "file:///etc/passwd"),
           url_node("Internal", "chrome://settings"), url_node("Caps", "HTTPS://caps.example/"), url_node("Empty", ""),
           nlohmann::json{{"type", "url"}, {"url", "https://noname.example/"}},
           nlohmann::json{{"type", "URL"}, {"name", "Upper"}, {"url", "https://upper.example/"}},
           nlohmann::json{{"name", "NoType"}, {"url", "https://notype.example/"}},
           nlohmann::json{{"type", "separator"}, {"children", {url_node("Hidden", "https://hidden.example/")}}}}),
      folder_node("Other", {url_node("O", "https://o.example/")}),
      folder_node("Mobile", {url_node("M", "https://m.example/")})));
  write("google-chrome/Default/Bookmarks", doc.dump());

  const auto list = read_bookmarks({{"Chrome", chrome()}});
  // Columns are title, address and folder path. The path starts with a fixed label for the root,
  // followed by the folder names, the root's own included. An unnamed folder still takes its
  // place: X inside "" inside Work gives "Work /  / X", with two spaces between the slashes.
  const std::vector<std::vector<std::string>> expected = {
      {"https://a.example/", "https://a.example/", "Bookmarks bar / Bar"},
      {"Docs", "https://docs.example/", "Bookmarks bar / Bar / Work"},
      {"Deep", "http://deep.example/", "Bookmarks bar / Bar / Work / "},
      {"X1", "https://x.example/", "Bookmarks bar / Bar / Work /  / X"},
      {"https://noname.example/", "https://noname.example/", "Bookmarks bar / Bar"},
      {"O", "https://o.example/", "Other bookmarks / Other"},
      {"M", "https://m.example/", "Mobile bookmarks / Mobile"},
  };
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].title, expected[i][0]);
    EXPECT_EQ(list[i].url, expected[i][1]);
    EXPECT_EQ(list[i].folder, expected[i][2]);
    EXPECT_EQ(list[i].browser, "Chrome");
  }
}

// Five bookmarks go in and three come out. C2 and E1 repeat C1's address and are dropped, E1 even
// though it comes from another browser. A missing trailing slash or a differently cased host makes
// a different address, so Slash and Case stay.
TEST_F(LocalBookmarks, duplicates_keep_the_first_and_compare_exactly) {
  write("google-chrome/Default/Bookmarks",
        file_with(folder_node("Bar", {url_node("C1", "https://same.example/"), url_node("C2", "https://same.example/"),
                                      url_node("Slash", "https://same.example")})));
  write("microsoft-edge/Default/Bookmarks",
        file_with(folder_node("Favorites bar",
                              {url_node("E1", "https://same.example/"), url_node("Case", "https://SAME.example/")})));
  // Source order decides which copy survives: with Edge listed first, E1 would be kept instead of
  // C1.
  const auto list = read_bookmarks({{"Chrome", chrome()}, {"Edge", edge()}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].title, "C1");
  EXPECT_EQ(list[1].title, "Slash");
  EXPECT_EQ(list[2].title, "Case");
  EXPECT_EQ(list[2].browser, "Edge");
}

// Edge holds one good bookmark throughout, so a result of exactly one shows that the bad Chrome
// source neither adds entries nor stops the sources after it.
TEST_F(LocalBookmarks, broken_or_missing_sources_add_nothing) {
  write("microsoft-edge/Default/Bookmarks", file_with(folder_node("Fav", {url_node("E", "https://e.example/")})));
  // The cases fail at different depths: text that does not parse, roots of the wrong type, no
  // roots at all, and a document that is not an object.
  const std::string edge_only[] = {
      R"({"roots":{"bookmark_bar":{"type":"folder","name":"B","chil)",  // cut off mid-write
      "\xFF\xFE not utf-8",
      R"({"roots":[1,2]})",
      R"({"version":1})",
      "[]",
  };
  for (const auto& content : edge_only) {
    SCOPED_TRACE(content);
    write("google-chrome/Default/Bookmarks", content);
    const auto list = read_bookmarks({{"Chrome", chrome()}, {"Edge", edge()}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].browser, "Edge");
  }
  // The file has to go before mkfifo below, which fails if the path exists. Its folder stays, so
  // this also covers a folder without a bookmark file.
  fs::remove(chrome());
  EXPECT_EQ(read_bookmarks({{"Chrome", chrome()}, {"Edge", edge()}}).size(), 1u);
  // A FIFO where the file should be is skipped, not waited on.
  ASSERT_EQ(::mkfifo(chrome().c_str(), 0600), 0);
  // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so a
  // reader that did that would hang the test.
  EXPECT_EQ(read_bookmarks({{"Chrome", chrome()}, {"Edge", edge()}}).size(), 1u);
  EXPECT_TRUE(read_bookmarks({{"Chrome", (root_ / "nothing").string()}}).empty());
}

// Joined as text because the library's dump calls itself once per level and would itself need a
// very deep stack for this document.
TEST_F(LocalBookmarks, deep_nesting_does_not_exhaust_the_stack) {
  std::string bar = R"({"type":"folder","name":"B","children":[)";
  std::string close;
  for (int i = 0; i < 100000; ++i) {
    bar += R"({"type":"folder","name":"","children":[)";
    close += "]}";
  }
  // Closers must match openers: close holds one "]}" for each of the 100000 inner folders, the
  // extra "]}" ends folder B, and the "}}" added below ends roots and the document.
  bar += R"({"type":"url","name":"N","url":"https://n.example/"})" + close + "]}";
  write("google-chrome/Default/Bookmarks", R"({"roots":{"bookmark_bar":)" + bar + "}}");
  const auto list = read_bookmarks({{"Chrome", chrome()}});
  // The innermost bookmark must still be found, so cutting the walk off at some depth would fail
  // here.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].url, "https://n.example/");
}

// Only the Default profile is read, so the bookmark in "Profile 1" must not appear. Chrome then
// has no file to offer and adds nothing, leaving Chromium before Edge.
TEST_F(LocalBookmarks, command_reads_default_profiles_under_the_config_folder) {
  write("google-chrome/Profile 1/Bookmarks", file_with(folder_node("B", {url_node("P", "https://profile.example/")})));
  write("chromium/Default/Bookmarks", file_with(folder_node("B", {url_node("C", "https://chromium.example/")})));
  write("microsoft-edge/Default/Bookmarks", file_with(folder_node("F", {url_node("E", "https://edge.example/")})));
  // Must be set before the dispatch, because the command finds its folder through the environment.
  EnvVar xdg("XDG_CONFIG_HOME", root_.string());
  testing::NoApp app;
  auto r = testing::dispatch_and_wait("read_browser_bookmarks", nlohmann::json::object(), app);
  ASSERT_TRUE(r.ok) << r.text;
  // Compared as text, so the order of the fields and the absence of spaces are part of what is
  // checked.
  EXPECT_EQ(r.text,
            R"([{"title":"C","url":"https://chromium.example/","folder":"Bookmarks bar / B","browser":"Chromium"},)"
            R"({"title":"E","url":"https://edge.example/","folder":"Bookmarks bar / F","browser":"Edge"}])");
}

TEST(LocalBookmarkSources, config_folder_from_the_environment) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::optional<std::string> chrome;  // nullopt: the command's error
  };
  // XDG_CONFIG_HOME wins when it is an absolute path. Unset, empty or relative, it gives way to
  // .config under HOME: "relative/cfg" with /home/u yields /home/u/.config. In the last row
  // neither value is absolute or valid UTF-8, so no folder is left and the lookup fails.
  const Case cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/google-chrome/Default/Bookmarks"},
      {std::nullopt, "/home/u", "/home/u/.config/google-chrome/Default/Bookmarks"},
      {"", "/home/u", "/home/u/.config/google-chrome/Default/Bookmarks"},
      {"relative/cfg", "/home/u", "/home/u/.config/google-chrome/Default/Bookmarks"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"\xFF/cfg", "\xFE", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both guards end with each pass, also through continue or a failed ASSERT, so one case's
    // values do not leak into the next.
    EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    auto sources = platform::bookmark_sources();
    if (!c.chrome) {
      ASSERT_FALSE(sources);
      EXPECT_EQ(sources.error().text, "LOCALAPPDATA env var not set");
      continue;
    }
    ASSERT_TRUE(sources);
    // Three sources are listed although none of these folders need exist; a missing file is dealt
    // with later, by read_bookmarks.
    ASSERT_EQ(sources->size(), 3u);
    EXPECT_EQ((*sources)[0].browser, "Chrome");
    EXPECT_EQ((*sources)[0].file, *c.chrome);
    EXPECT_EQ((*sources)[1].browser, "Chromium");
    EXPECT_EQ((*sources)[2].browser, "Edge");
  }
}

}  // namespace
}  // namespace ovd::commands

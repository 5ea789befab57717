// Serving the embedded page: lookup, fallbacks, content types, script hashes.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "webhost/core/assets.hpp"

namespace ovd::webhost {
namespace {

namespace fs = std::filesystem;

// Compares the asset table built into the program with the UI build folder and checks how paths,
// content types and script hashes come out of it. Two tests walk embedded_assets() through
// serve_asset, reading the expected bytes back from OVD_UI_DIST with this helper; the others use
// literals or small tables made on the spot. A key's leading slash is cut off before joining,
// since an absolute right-hand path would replace the folder. A file that cannot be read gives an
// empty string.
std::string read_dist_file(const std::string& key) {
  std::ifstream in(fs::path(OVD_UI_DIST) / key.substr(1), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Assets, every_route_answers_the_entry_document) {
  const auto& table = embedded_assets();
  std::vector<std::string> log;
  for (const char* path : {"/", "/index.html", "", "/quickchat", "/settings", "/settings/"}) {
    // Cleared for each path, so after the loop the log holds only the steps of the last one,
    // "/settings/". Its trailing slash is already gone in the first message.
    log.clear();
    auto served = serve_asset(table, path, [&](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(served.ok()) << path;
    EXPECT_EQ(served->key, "/index.html") << path;
    EXPECT_TRUE(served->is_html);
    EXPECT_EQ(served->content_type, "text/html; charset=utf-8");
  }
  // "/quickchat" walks all three fallbacks and says so.
  EXPECT_EQ(log, (std::vector<std::string>{"/settings not found; fallback to /settings.html",
                                           "/settings.html not found; fallback to /settings/index.html",
                                           "/settings/index.html not found; fallback to /index.html"}));
}

TEST(Assets, module_chunks_are_the_built_bytes_and_their_hashes_are_listed) {
  const auto& table = embedded_assets();
  std::size_t scripts = 0;
  for (const auto& entry : table.entries) {
    auto served = serve_asset(table, entry.key);
    ASSERT_TRUE(served.ok());
    EXPECT_EQ(served->key, entry.key);
    EXPECT_EQ(served->body, read_dist_file(std::string(entry.key))) << entry.key;
    // Other files stop here: only scripts are hashed and counted.
    if (!entry.key.ends_with(".js") && !entry.key.ends_with(".mjs")) continue;
    ++scripts;
    EXPECT_EQ(served->content_type, "text/javascript");
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(served->body.data()), served->body.size(), digest);
    unsigned char b64[64] = {};
    // The 32 digest bytes become 44 base64 characters and a closing zero, which fit in the 64.
    // With the 8 characters of 'sha256- in front and the quote behind, the source is 8 + 44 + 1 =
    // 53 long.
    EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
    const std::string source = "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
    EXPECT_EQ(source.size(), 53u);
    EXPECT_NE(std::find(table.script_hashes.begin(), table.script_hashes.end(), source), table.script_hashes.end())
        << entry.key;
  }
  EXPECT_GT(scripts, 0u);
  // Each script's hash was found above; equal counts also catch a list that holds hashes of
  // anything more.
  EXPECT_EQ(table.script_hashes.size(), scripts);
  ASSERT_EQ(table.inline_hashes.size(), 1u);
  EXPECT_EQ(table.inline_hashes[0].document, "/index.html");
  EXPECT_TRUE(table.inline_hashes[0].hashes.empty());
}

TEST(Assets, content_types_by_extension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.js", "text/javascript"},
      {"/a.mjs", "text/javascript"},
      {"/a.css", "text/css"},
      {"/a.html", "text/html; charset=utf-8"},
      {"/a.svg", "image/svg+xml"},
      {"/a.PNG", "image/png"},
      {"/a.woff2", "font/woff2"},
      {"/noext", "application/octet-stream"},
      {"/dir.v1/file", "application/octet-stream"},
  };
  // The upper-case PNG shows that case does not matter, and "/dir.v1/file" that a dot in a
  // folder's name is not taken for an extension.
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(Assets, policy_gets_script_hashes_in_script_src_only) {
  static const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  AssetTable table{{}, hashes, {}};
  EXPECT_EQ(
      csp_with_script_hashes("default-src 'self'; connect-src 'self'; script-src 'self'; object-src 'none'", table),
      "default-src 'self'; connect-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; object-src 'none'");
}

TEST(Assets, unknown_path_without_entry_document_is_not_found) {
  AssetTable empty{};
  auto served = serve_asset(empty, "/x");
  ASSERT_FALSE(served.ok());
  // The error names the path that was asked for, not the last fallback tried.
  EXPECT_EQ(served.error().text, "asset not found: /x");
}

}  // namespace
}  // namespace ovd::webhost

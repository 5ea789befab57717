// The embedded web assets and how requests for the application's origin are
// answered from them.
//
// The table is generated at build time (src/tools/embed_assets.cpp) from the
// built page: one brotli stream per file, keyed by "/" + its path, sorted by
// key for lookup by exact key. It also carries the SHA-256 source expressions
// of every script asset for the content security policy.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovd::webhost {

struct AssetEntry {
  std::string_view key;       // "/index.html", "/assets/index-AbCd1234.js"
  const unsigned char* data;  // brotli stream
  std::size_t size;           // compressed size
};

struct InlineHashes {
  std::string_view document;                 // "/index.html"
  std::span<const std::string_view> hashes;  // hashes of its inline scripts and styles
};

struct AssetTable {
  std::span<const AssetEntry> entries;              // sorted by key
  std::span<const std::string_view> script_hashes;  // "'sha256-…='", one per .js/.mjs asset
  std::span<const InlineHashes> inline_hashes;
};

// The table compiled into this program.
const AssetTable& embedded_assets();

// Exact-key lookup; nullptr when absent.
const AssetEntry* find_asset(const AssetTable& table, std::string_view key);

// The content type for a key, from its extension (".js" and ".mjs" as
// text/javascript; unknown extensions as application/octet-stream).
std::string content_type_for(std::string_view key);

// Decompresses one entry.
Result<std::string> decompress_asset(const AssetEntry& entry);

struct ServedAsset {
  std::string key;  // the key that answered
  std::string content_type;
  std::string body;      // decompressed bytes
  bool is_html = false;  // HTML responses carry the content security policy
};

// Answers a request path: drop one trailing "/", empty means "index.html";
// then the path, the path + ".html", the path + "/index.html" and finally
// "/index.html". Each fallback is reported to debug_log as
// "<path> not found; fallback to <next>". Fails with "asset not found: <path>"
// only when even "/index.html" is missing.
Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                const std::function<void(const std::string&)>& debug_log = {});

// The policy as sent with HTML responses: base_csp with the table's script
// hashes appended to script-src (no nonces: a nonce would switch off
// 'unsafe-inline' for inline styles).
std::string csp_with_script_hashes(std::string_view base_csp, const AssetTable& table);

}  // namespace ovd::webhost

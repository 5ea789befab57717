/*
 * Turns a request path into a ready response. serve_asset normalises the path, looks up its
 * candidates through find_asset, then passes the first hit to decompress_asset and its key to
 * content_type_for. The table is only read, and serve_asset returns owned strings, so its result
 * does not point into the table. csp_with_script_hashes works apart from this path and uses only
 * the table's script hashes.
 */
#include "webhost/core/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "base/ascii.hpp"

namespace ovd::webhost {

const AssetEntry* find_asset(const AssetTable& table, std::string_view key) {
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  // lower_bound gives the first key not less than the one asked for, so an absent key lands on a
  // neighbour or on the end; this test turns both into nullptr.
  if (it == table.entries.end() || it->key != key) return nullptr;
  return &*it;
}

std::string content_type_for(std::string_view key) {
  auto dot = key.rfind('.');
  auto slash = key.rfind('/');
  // A dot before the last slash belongs to a directory: in "/v1.2/readme" the dot is at 3 and the
  // slash at 5, so the file has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  const std::string ext = ascii::lower(key.substr(dot + 1));
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"txt", "text/plain; charset=utf-8"},
      {"wasm", "application/wasm"},
  };
  for (const auto& [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

Result<std::string> decompress_asset(const AssetEntry& entry) {
  std::string out;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return fail("brotli: out of memory");
  std::size_t available_in = entry.size;
  const std::uint8_t* next_in = entry.data;
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  char buffer[1 << 16];
  while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = sizeof buffer;
    auto* next_out = reinterpret_cast<std::uint8_t*>(buffer);
    r = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(buffer, sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  // Truncated data ends here as well: the decoder then asks for more input, which stops the loop
  // without success, and the partial output is dropped.
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return fail("brotli: corrupt asset " + std::string(entry.key));
  return out;
}

Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                const std::function<void(const std::string&)>& debug_log) {
  std::string path(request_path);
  // "/docs/" becomes "/docs"; "/" becomes empty and ends up as "/index.html" after the next two
  // steps.
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');

  const std::string candidates[] = {path, path + ".html", path + "/index.html", "/index.html"};
  for (std::size_t i = 0; i < std::size(candidates); ++i) {
    if (const AssetEntry* e = find_asset(table, candidates[i])) {
      auto body = decompress_asset(*e);
      // An asset that is found but cannot be decoded ends the request; the later candidates are
      // not tried.
      if (!body) return std::move(body).take_error();
      ServedAsset served;
      served.key = std::string(e->key);
      served.content_type = content_type_for(e->key);
      served.body = std::move(*body);
      served.is_html = served.content_type.rfind("text/html", 0) == 0;
      return served;
    }
    if (debug_log && i + 1 < std::size(candidates))
      debug_log(candidates[i] + " not found; fallback to " + candidates[i + 1]);
  }
  return fail("asset not found: " + path);
}

std::string csp_with_script_hashes(std::string_view base_csp, const AssetTable& table) {
  std::string csp(base_csp);
  const std::string directive = "script-src";
  auto pos = csp.find(directive);
  if (pos == std::string::npos) return csp;
  auto end = csp.find(';', pos);
  if (end == std::string::npos) end = csp.size();
  std::string extra;
  for (auto h : table.script_hashes) extra.append(" ").append(h);
  // With "script-src 'self'; img-src *" the hashes go in before the semicolon, each led by a
  // space, so they extend this directive and not the next.
  csp.insert(end, extra);
  return csp;
}

}  // namespace ovd::webhost

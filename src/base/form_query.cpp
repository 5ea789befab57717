/*
 * Splits a query into pairs while it is still encoded and decodes each name and value afterwards,
 * so an escaped separator stays data.
 */
#include "base/form_query.hpp"

#include "base/ascii.hpp"

namespace ovd {
namespace {

std::string form_decode(std::string_view text) {
  std::string spaced(text);
  // Must come before percent-decoding: "a%2Bb+c" gives "a+b c", while the other order would turn
  // the escaped plus into a space too.
  for (char& c : spaced)
    if (c == '+') c = ' ';
  return percent_decode(spaced);
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" passes with 2 < 3, "%4" stays as it is.
    const int high = text[i] == '%' && i + 2 < text.size() ? ascii::hex_value(text[i + 1]) : -1;
    const int low = high >= 0 ? ascii::hex_value(text[i + 2]) : -1;
    if (low < 0) {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parse_form_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    // Decoding after the split keeps "a=1%262" one pair, with the value "1&2".
    pairs.emplace_back(form_decode(name), form_decode(value));
  }
  return pairs;
}

std::optional<std::string> form_query_value(std::string_view query, std::string_view name) {
  for (auto& [n, v] : parse_form_query(query))
    if (n == name) return std::move(v);
  return std::nullopt;
}

}  // namespace ovd

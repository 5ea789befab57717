// The URL parser against Node's WHATWG URL (fixture made by
// scripts/gen_url_fixture.js), plus the literal readers the guards use.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "base/ascii.hpp"
#include "lib/net/url.hpp"

namespace ovd::net {
namespace {

// Where Node's parser (ada) departs from the standard, we follow the standard.
// Each accepted difference names its reason; anything else fails.
const char* known_divergence(const std::string& input, const std::optional<Url>& ours, const nlohmann::json& node) {
  // UTS #46 CheckBidi: a label of Arabic-Indic digits (bidi class AN) breaks
  // RFC 5893 rule 1; ICU refuses it, ada does not check.
  for (std::size_t i = 0; !ours && i + 1 < input.size(); ++i)
    if (input[i] == '\xD9' && (static_cast<unsigned char>(input[i + 1]) & 0xF0) == 0xA0) return "bidi rule";
  if (!ours || node.is_null()) return nullptr;
  const std::string& node_href = node.at("href").get_ref<const std::string&>();
  // A ".." segment as the whole path of a non-special URL with a host: the
  // path state appends an empty segment ("/"), ada leaves the path empty.
  if (!ours->is_special() && ours->host() && ours->pathname() == "/") {
    auto stripped = ours->href();
    stripped.erase(stripped.find('/', ours->scheme().size() + 3), 1);
    if (stripped == node_href) return "empty path after ..";
  }
  // A file path whose first segment merely starts like a drive letter
  // ("u:p@a"): ".." removes it (only a segment of exactly two code points is
  // kept); ada keeps it.
  if (ours->scheme() == "file" && node_href.size() > 10 && node_href.compare(0, 8, "file:///") == 0 &&
      ascii::is_alpha(node_href[8]) && node_href[9] == ':' && node_href[10] != '/')
    return "file drive-letter prefix";
  return nullptr;
}

TEST(NetUrl, matches_node_url_on_fixture) {
  std::ifstream in(std::string(OVD_SOURCE_DIR) + "/tests/unit/data/url_cases.json");
  ASSERT_TRUE(in) << "fixture missing";
  auto fixture = nlohmann::json::parse(in);
  int failures = 0;
  int divergences = 0;
  const auto& cases = fixture.at("cases");
  ASSERT_GT(cases.size(), 3000u);
  for (const auto& c : cases) {
    const auto input = c.at("input").get<std::string>();
    const auto& want = c.at("expected");
    auto got = parse_url(input);
    std::string problem;
    if (want.is_null()) {
      if (got) problem = "parsed as " + got->href() + ", Node refuses";
    } else if (!got) {
      problem = "refused, Node gives " + want.at("href").get<std::string>();
    } else {
      const auto port = got->port() ? std::to_string(*got->port()) : std::string();
      if (got->href() != want.at("href"))
        problem += " href " + got->href() + " != " + want.at("href").get<std::string>();
      if (got->host().value_or("") != want.at("hostname"))
        problem += " host " + got->host().value_or("") + " != " + want.at("hostname").get<std::string>();
      if (port != want.at("port")) problem += " port " + port + " != " + want.at("port").get<std::string>();
      if (got->scheme() + ":" != want.at("protocol")) problem += " scheme " + got->scheme();
    }
    if (!problem.empty() && known_divergence(input, got, want)) {
      ++divergences;
      continue;
    }
    if (!problem.empty() && ++failures <= 40) ADD_FAILURE() << nlohmann::json(input).dump() << ": " << problem;
  }
  EXPECT_EQ(failures, 0) << "of " << cases.size() << " cases";
  EXPECT_LT(divergences, 50) << "accepted differences grew; check them";
}

TEST(NetUrl, accessors_of_a_full_url) {
  auto u = parse_url("HTTPS://User:Pw@Example.COM:8443/a/./b/../c?q=1#f");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme(), "https");
  EXPECT_EQ(u->username(), "User");
  EXPECT_EQ(u->password(), "Pw");
  EXPECT_EQ(u->host(), "example.com");
  EXPECT_EQ(u->host_kind(), HostKind::kDomain);
  EXPECT_EQ(u->port(), 8443);
  EXPECT_EQ(u->pathname(), "/a/c");
  EXPECT_EQ(u->search(), "?q=1");
  EXPECT_EQ(u->href(), "https://User:Pw@example.com:8443/a/c?q=1#f");

  auto d = parse_url("https://example.com:443");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->port(), std::nullopt);
  EXPECT_EQ(d->port_or_default(), 443);
  EXPECT_EQ(parse_url("https://0x7f.1/")->host_kind(), HostKind::kIpv4);
  EXPECT_EQ(parse_url("https://[::1]/")->host_kind(), HostKind::kIpv6);
  EXPECT_EQ(parse_url("mailto:x")->host(), std::nullopt);
}

TEST(NetUrl, invalid_utf8_reads_as_replacement) {
  auto u = parse_url("https://example.com/\xff");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->pathname(), "/%EF%BF%BD");
}

TEST(NetUrl, literal_readers) {
  EXPECT_EQ(parse_ipv4_literal("10.0.0.1"), 0x0A000001u);
  EXPECT_EQ(parse_ipv4_literal("255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(parse_ipv4_literal("127.1"), std::nullopt);
  EXPECT_EQ(parse_ipv4_literal("example.com"), std::nullopt);
  auto v6 = parse_ipv6_literal("[::ffff:10.0.0.1]");
  ASSERT_TRUE(v6);
  EXPECT_EQ((*v6)[10], 0xFF);
  EXPECT_EQ((*v6)[12], 10);
  EXPECT_EQ((*v6)[15], 1);
  EXPECT_FALSE(parse_ipv6_literal("1::2::3"));
}

}  // namespace
}  // namespace ovd::net

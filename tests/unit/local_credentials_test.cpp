#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "lib/commands/credentials.hpp"
#include "lib/platform/credential_store.hpp"

namespace ovd::commands {
namespace {

using platform::CredentialBackend;

// A backend whose every operation fails, to check the prefixes and that the
// secret never reaches an error text.
class FailingBackend final : public CredentialBackend {
 public:
  Result<void> store(std::string_view, std::string_view, std::string_view) override { return fail("access denied"); }
  Result<std::optional<std::string>> read(std::string_view, std::string_view) override {
    return fail("access denied");
  }
  Result<void> erase(std::string_view, std::string_view) override { return fail("access denied"); }
};

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(LocalCredentials, store_get_replace_delete_round_trip) {
  auto store = platform::make_memory_backend();
  EXPECT_EQ(*get_credential_body(*store, {"ORVA_API_KEY"}), "null");  // never stored: null, not an error
  EXPECT_EQ(*store_credential_body(*store, {"ORVA_API_KEY", "first"}), "null");
  EXPECT_EQ(*store_credential_body(*store, {"ORVA_API_KEY", "sk-\"second\"\nø"}), "null");
  EXPECT_EQ(nlohmann::json::parse(*get_credential_body(*store, {"ORVA_API_KEY"})), "sk-\"second\"\nø");
  EXPECT_EQ(*get_credential_body(*store, {"AUTH_TOKEN"}), "null");  // keys are separate entries
  EXPECT_EQ(*delete_credential_body(*store, {"ORVA_API_KEY"}), "null");
  EXPECT_EQ(*delete_credential_body(*store, {"ORVA_API_KEY"}), "null");  // twice: still success
  EXPECT_EQ(*delete_credential_body(*store, {"NEVER_STORED"}), "null");
  EXPECT_EQ(*get_credential_body(*store, {"ORVA_API_KEY"}), "null");
}

TEST(LocalCredentials, empty_value_and_empty_key_are_entries) {
  auto store = platform::make_memory_backend();
  ASSERT_TRUE(store_credential_body(*store, {"", ""}));
  EXPECT_EQ(*get_credential_body(*store, {""}), "\"\"");
}

TEST(LocalCredentials, value_limit_is_inclusive_in_utf16_units) {
  struct Case {
    const char* name;
    std::string value;
    bool stored;
  };
  const Case cases[] = {
      {"1280 ASCII", repeat("a", 1280), true},
      {"1281 ASCII", repeat("a", 1281), false},
      {"1280 two-byte letters", repeat("ø", 1280), true},  // 2,560 UTF-8 bytes, 1,280 units
      {"640 astral characters", repeat("\xF0\x9F\x98\x80", 640), true},  // surrogate pairs
      {"640 astral + 1", repeat("\xF0\x9F\x98\x80", 640) + "a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = platform::make_memory_backend();
    ASSERT_TRUE(store_credential_body(*store, {"K", "earlier"}));
    auto r = store_credential_body(*store, {"K", c.value});
    EXPECT_EQ(r.ok(), c.stored);
    const std::string expected = c.stored ? c.value : "earlier";  // a refused store keeps the earlier value
    EXPECT_EQ(nlohmann::json::parse(*get_credential_body(*store, {"K"})), expected);
    if (!r) {
      EXPECT_EQ(r.error().text.rfind("Failed to store credential: ", 0), 0u) << r.error().text;
      EXPECT_EQ(r.error().text.find("aaaa"), std::string::npos);
    }
  }
}

TEST(LocalCredentials, key_limits_fail_before_the_store) {
  auto store = platform::make_memory_backend();
  EXPECT_TRUE(store_credential_body(*store, {repeat("k", 513), "v"}));
  const std::string bad_keys[] = {repeat("k", 514), std::string("A\0B", 3)};
  for (const auto& key : bad_keys) {
    for (auto r : {store_credential_body(*store, {key, "v"}), get_credential_body(*store, {key}),
                   delete_credential_body(*store, {key})}) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text.rfind("Failed to open keyring entry: ", 0), 0u) << r.error().text;
    }
  }
  EXPECT_EQ(*get_credential_body(*store, {"A"}), "null");  // a NUL never truncates into another key
}

TEST(LocalCredentials, store_failures_carry_prefix_and_never_the_secret) {
  FailingBackend store;
  const std::string secret = "sk-very-secret-value";
  auto s = store_credential_body(store, {"K", secret});
  auto g = get_credential_body(store, {"K"});
  auto d = delete_credential_body(store, {"K"});
  EXPECT_EQ(s.error().text, "Failed to store credential: access denied");
  EXPECT_EQ(g.error().text, "Failed to read credential: access denied");
  EXPECT_EQ(d.error().text, "Failed to delete credential: access denied");
  auto too_long = store_credential_body(store, {"K", secret + repeat("x", 1280)});
  EXPECT_EQ(too_long.error().text.find(secret), std::string::npos);
}

TEST(LocalCredentials, stored_bytes_that_are_not_utf8_fail_the_read) {
  auto store = platform::make_memory_backend();
  ASSERT_TRUE(store->store(platform::kCredentialService, "K", "\xFF\xFE"));
  auto r = get_credential_body(*store, {"K"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text.rfind("Failed to read credential: ", 0), 0u);
}

}  // namespace
}  // namespace ovd::commands

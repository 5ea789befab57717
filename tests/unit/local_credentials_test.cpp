/*
 * Checks the store, get and delete credential commands against backends passed in by the test, so
 * the user's real keyring is not touched. Most tests use a new in-memory backend, and one uses a
 * backend that fails each call, to see how errors are worded. Successful answers are compared as
 * JSON text, where null stands both for "done" and for "no such entry". The limits on keys and
 * values are tested on both sides of the boundary, together with what a refused call leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "command_answer.hpp"
#include "lib/commands/credentials.hpp"
#include "lib/platform/credential_store.hpp"

namespace ovd::commands {
namespace {

using testing::json_of;

using platform::CredentialBackend;

// A backend whose every operation fails, to check the prefixes and that the
// secret never reaches an error text.
class FailingBackend final : public CredentialBackend {
 public:
  // The arguments are ignored, so a secret found in an error text could only have been put there
  // by the command.
  Result<void> store(std::string_view, std::string_view, std::string_view) override { return fail("access denied"); }
  Result<std::optional<std::string>> read(std::string_view, std::string_view) override { return fail("access denied"); }
  Result<void> erase(std::string_view, std::string_view) override { return fail("access denied"); }
};

// Repeats the whole unit, so n counts characters even when one takes several bytes: "ø" 1280 times
// is 2560 bytes.
std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// The steps build on each other: the second store replaces "first", and the last read shows that
// the delete took effect. Deleting is idempotent, so an absent key is a success and not an error.
TEST(LocalCredentials, store_get_replace_delete_round_trip) {
  auto store = platform::make_memory_backend();
  EXPECT_EQ(*json_of(get_credential_in(*store, {"ORVA_API_KEY"})), "null");  // never stored: null, not an error
  EXPECT_EQ(*json_of(store_credential_in(*store, {"ORVA_API_KEY", "first"})), "null");
  EXPECT_EQ(*json_of(store_credential_in(*store, {"ORVA_API_KEY", "sk-\"second\"\nø"})), "null");
  // Parsed before comparing, because the quotes and the newline are escaped in the JSON answer.
  EXPECT_EQ(nlohmann::json::parse(*json_of(get_credential_in(*store, {"ORVA_API_KEY"}))), "sk-\"second\"\nø");
  EXPECT_EQ(*json_of(get_credential_in(*store, {"AUTH_TOKEN"})), "null");  // keys are separate entries
  EXPECT_EQ(*json_of(delete_credential_in(*store, {"ORVA_API_KEY"})), "null");
  EXPECT_EQ(*json_of(delete_credential_in(*store, {"ORVA_API_KEY"})), "null");  // twice: still success
  EXPECT_EQ(*json_of(delete_credential_in(*store, {"NEVER_STORED"})), "null");
  EXPECT_EQ(*json_of(get_credential_in(*store, {"ORVA_API_KEY"})), "null");
}

TEST(LocalCredentials, empty_value_and_empty_key_are_entries) {
  auto store = platform::make_memory_backend();
  ASSERT_TRUE(json_of(store_credential_in(*store, {"", ""})));
  // An empty stored value answers "" and not null, which keeps it apart from an entry that does
  // not exist.
  EXPECT_EQ(*json_of(get_credential_in(*store, {""})), "\"\"");
}

TEST(LocalCredentials, value_limit_is_inclusive_in_utf16_units) {
  struct Case {
    const char* name;
    std::string value;
    bool stored;
  };
  // The limit is 1280 UTF-16 units, not bytes or characters. An astral character takes two units,
  // so 640 of them fill the limit exactly and one more "a" makes 1281, which is refused.
  const Case cases[] = {
      {"1280 ASCII", repeat("a", 1280), true},
      {"1281 ASCII", repeat("a", 1281), false},
      {"1280 two-byte letters", repeat("ø", 1280), true},                // 2,560 UTF-8 bytes, 1,280 units
      {"640 astral characters", repeat("\xF0\x9F\x98\x80", 640), true},  // surrogate pairs
      {"640 astral + 1", repeat("\xF0\x9F\x98\x80", 640) + "a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = platform::make_memory_backend();
    // Stored first so that a refusal can be told from a write that erased or truncated the entry.
    ASSERT_TRUE(json_of(store_credential_in(*store, {"K", "earlier"})));
    auto r = json_of(store_credential_in(*store, {"K", c.value}));
    EXPECT_EQ(r.ok(), c.stored);
    const std::string expected = c.stored ? c.value : "earlier";  // a refused store keeps the earlier value
    EXPECT_EQ(nlohmann::json::parse(*json_of(get_credential_in(*store, {"K"}))), expected);
    if (!r) {
      EXPECT_EQ(r.error().text.rfind("Failed to store credential: ", 0), 0u) << r.error().text;
      // For the 1281-letter value this shows that the error does not quote what was to be stored.
      EXPECT_EQ(r.error().text.find("aaaa"), std::string::npos);
    }
  }
}

TEST(LocalCredentials, key_limits_fail_before_the_store) {
  auto store = platform::make_memory_backend();
  EXPECT_TRUE(json_of(store_credential_in(*store, {repeat("k", 513), "v"})));
  // The explicit length 3 keeps the NUL and the B; without it the string would be just "A", a
  // valid key.
  const std::string bad_keys[] = {repeat("k", 514), std::string("A\0B", 3)};
  for (const auto& key : bad_keys) {
    // Each of the three commands must refuse a bad key with the same prefix, so the key is checked
    // alike for writing, reading and deleting.
    for (auto r : {json_of(store_credential_in(*store, {key, "v"})), json_of(get_credential_in(*store, {key})),
                   json_of(delete_credential_in(*store, {key}))}) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text.rfind("Failed to open keyring entry: ", 0), 0u) << r.error().text;
    }
  }
  // Had "A\0B" been cut at its NUL, the store above would have created an entry named "A".
  EXPECT_EQ(*json_of(get_credential_in(*store, {"A"})), "null");  // a NUL never truncates into another key
}

TEST(LocalCredentials, store_failures_carry_prefix_and_never_the_secret) {
  FailingBackend store;
  const std::string secret = "sk-very-secret-value";
  auto s = json_of(store_credential_in(store, {"K", secret}));
  auto g = json_of(get_credential_in(store, {"K"}));
  auto d = json_of(delete_credential_in(store, {"K"}));
  EXPECT_EQ(s.error().text, "Failed to store credential: access denied");
  EXPECT_EQ(g.error().text, "Failed to read credential: access denied");
  EXPECT_EQ(d.error().text, "Failed to delete credential: access denied");
  // The value is 1300 units long, over the limit, and begins with the secret, so a message quoting
  // even its start would be caught.
  auto too_long = json_of(store_credential_in(store, {"K", secret + repeat("x", 1280)}));
  EXPECT_EQ(too_long.error().text.find(secret), std::string::npos);
}

TEST(LocalCredentials, stored_bytes_that_are_not_utf8_fail_the_read) {
  auto store = platform::make_memory_backend();
  // Written straight to the backend, past the command. The service name must be the one the
  // command reads under, or the get would find nothing and answer null.
  ASSERT_TRUE(store->store(platform::kCredentialService, "K", "\xFF\xFE"));
  auto r = json_of(get_credential_in(*store, {"K"}));
  // The bytes are refused rather than repaired, so a caller does not receive a credential that
  // differs from the stored one.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text.rfind("Failed to read credential: ", 0), 0u);
}

}  // namespace
}  // namespace ovd::commands

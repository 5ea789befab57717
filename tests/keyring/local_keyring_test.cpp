// The libsecret backend against a real Secret Service. Run by ctest under
// dbus-run-session with a private keyring (with_keyring.sh), and once with
// the session bus pointing nowhere for the no-service case.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "command_answer.hpp"
#include "lib/commands/credentials.hpp"
#include "lib/platform/credential_store.hpp"

namespace ovd::commands {
namespace {

using testing::json_of;

// Output of a shell command line built only from the test's own literals.
std::string run(const std::string& command) {
  std::string out;
  // The deleter closes the pipe on every return path. If popen fails the pointer is null, the
  // deleter is not run and the result is an empty string.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::array<char, 256> buf{};
  while (pipe && fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  // The command's exit status is dropped, so a failed command shows only through its output.
  return out;
}

TEST(Keyring, round_trip_through_the_secret_service) {
  auto store = platform::make_libsecret_backend();
  // The value mixes a non-ASCII letter, quotes and a newline, so it survives only if both the
  // store and the JSON answer carry it unchanged.
  const std::string value = "sk-ø\"x\"\nline";
  // Clears whatever an earlier run may have left, so that the next read starts from a missing
  // item; a missing item reads as null, not as an error.
  ASSERT_EQ(*json_of(delete_credential_in(*store, {"OVD_TEST_KEY"})), "null");
  EXPECT_EQ(*json_of(get_credential_in(*store, {"OVD_TEST_KEY"})), "null");
  ASSERT_EQ(*json_of(store_credential_in(*store, {"OVD_TEST_KEY", "first"})), "null");
  // The second store under the same account must replace "first" rather than add an item beside
  // it.
  ASSERT_EQ(*json_of(store_credential_in(*store, {"OVD_TEST_KEY", value})), "null");
  EXPECT_EQ(nlohmann::json::parse(*json_of(get_credential_in(*store, {"OVD_TEST_KEY"}))), value);
  // Addressed by service and account alone; replacing left a single item.
  EXPECT_EQ(run("secret-tool lookup service orva-vendrel account OVD_TEST_KEY"), value);
  const std::string items = run("secret-tool search --all service orva-vendrel account OVD_TEST_KEY 2>&1");
  std::size_t count = 0;
  // Counts item headings, which open with a bracketed path. The stored value contains no "[/", so
  // it cannot add to the count.
  for (auto at = items.find("[/"); at != std::string::npos; at = items.find("[/", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << items;
  EXPECT_EQ(*json_of(delete_credential_in(*store, {"OVD_TEST_KEY"})), "null");
  // Deleting an item that is already gone still succeeds with null.
  EXPECT_EQ(*json_of(delete_credential_in(*store, {"OVD_TEST_KEY"})), "null");
  EXPECT_EQ(*json_of(get_credential_in(*store, {"OVD_TEST_KEY"})), "null");
}

TEST(Keyring, exact_limit_value_round_trips) {
  auto store = platform::make_libsecret_backend();
  const std::string value(1280, 'z');
  ASSERT_EQ(*json_of(store_credential_in(*store, {"OVD_TEST_LONG", value})), "null");
  EXPECT_EQ(nlohmann::json::parse(*json_of(get_credential_in(*store, {"OVD_TEST_LONG"}))), value);
  // One byte more than the 1280 accepted above must be refused, and the read that follows shows
  // that the refused write left the old value in place.
  auto r = json_of(store_credential_in(*store, {"OVD_TEST_LONG", value + "z"}));
  EXPECT_EQ(r.error().text.rfind("Failed to store credential: ", 0), 0u);
  EXPECT_EQ(nlohmann::json::parse(*json_of(get_credential_in(*store, {"OVD_TEST_LONG"}))), value);
  EXPECT_TRUE(json_of(delete_credential_in(*store, {"OVD_TEST_LONG"})));
}

TEST(NoSecretService, every_command_fails_with_its_prefix) {
  auto store = platform::make_libsecret_backend();
  auto s = json_of(store_credential_in(*store, {"K", "the-secret"}));
  auto g = json_of(get_credential_in(*store, {"K"}));
  auto d = json_of(delete_credential_in(*store, {"K"}));
  // The error texts below exist only on failed results, so these checks have to end the test
  // before error() is called on a success.
  ASSERT_FALSE(s);
  ASSERT_FALSE(g);
  ASSERT_FALSE(d);
  EXPECT_EQ(s.error().text.rfind("Failed to store credential: ", 0), 0u) << s.error().text;
  // The failure message must not repeat the secret it was asked to store.
  EXPECT_EQ(s.error().text.find("the-secret"), std::string::npos);
  EXPECT_EQ(g.error().text.rfind("Failed to read credential: ", 0), 0u) << g.error().text;
  EXPECT_EQ(d.error().text.rfind("Failed to delete credential: ", 0), 0u) << d.error().text;
}

}  // namespace
}  // namespace ovd::commands

#include "lib/commands/credentials.hpp"

#include <nlohmann/json.hpp>

namespace ovd::commands {
namespace {

constexpr std::string_view kOpenFailed = "Failed to open keyring entry: ";

Error prefixed(std::string_view prefix, const Error& error) { return fail(std::string(prefix) + error.text); }

}  // namespace

Result<std::string> store_credential_body(platform::CredentialBackend& store, const StoreCredentialArgs& args) {
  auto entry = platform::CredentialEntry::open(store, args.key);
  if (!entry) return prefixed(kOpenFailed, entry.error());
  auto stored = entry->set_password(args.value);
  if (!stored) return prefixed("Failed to store credential: ", stored.error());
  return std::string("null");
}

Result<std::string> get_credential_body(platform::CredentialBackend& store, const CredentialKeyArgs& args) {
  auto entry = platform::CredentialEntry::open(store, args.key);
  if (!entry) return prefixed(kOpenFailed, entry.error());
  auto secret = entry->get_password();
  if (!secret) return prefixed("Failed to read credential: ", secret.error());
  if (!secret->has_value()) return std::string("null");
  return nlohmann::json(**secret).dump();
}

Result<std::string> delete_credential_body(platform::CredentialBackend& store, const CredentialKeyArgs& args) {
  auto entry = platform::CredentialEntry::open(store, args.key);
  if (!entry) return prefixed(kOpenFailed, entry.error());
  auto deleted = entry->delete_credential();
  if (!deleted) return prefixed("Failed to delete credential: ", deleted.error());
  return std::string("null");
}

Result<std::string> store_credential(const ArgReader& args, AppHandle&) {
  auto key = args.text("key");
  if (!key) return std::move(key).take_error();
  auto value = args.text("value");
  if (!value) return std::move(value).take_error();
  return store_credential_body(platform::credential_backend(), {std::move(*key), std::move(*value)});
}

Result<std::string> get_credential(const ArgReader& args, AppHandle&) {
  auto key = args.text("key");
  if (!key) return std::move(key).take_error();
  return get_credential_body(platform::credential_backend(), {std::move(*key)});
}

Result<std::string> delete_credential(const ArgReader& args, AppHandle&) {
  auto key = args.text("key");
  if (!key) return std::move(key).take_error();
  return delete_credential_body(platform::credential_backend(), {std::move(*key)});
}

}  // namespace ovd::commands

/*
 * Stores, reads and deletes credentials in two layers: the _in functions do the work against a
 * given backend, and the others pass them the process's own. Each body first opens an entry for
 * the key, then performs one operation on it, and the prefix of an error text tells which of the
 * two steps failed.
 */
#include "lib/commands/credentials.hpp"

namespace ovd::commands {
namespace {

constexpr std::string_view kOpenFailed = "Failed to open keyring entry: ";

Error prefixed(std::string_view prefix, const Error& error) { return fail(std::string(prefix) + error.text); }

}  // namespace

Result<void> store_credential_in(platform::CredentialBackend& store, const StoreCredentialArgs& args) {
  auto entry = platform::CredentialEntry::open(store, args.key);
  if (!entry) return prefixed(kOpenFailed, entry.error());
  // The error carries the backend's description only; args.value must not be added to it, since
  // the text goes back to the caller.
  if (auto stored = entry->set_password(args.value); !stored)
    return prefixed("Failed to store credential: ", stored.error());
  return {};
}

// A key without an entry is a success holding nullopt, so callers must check the optional as well
// as the result.
Result<std::optional<std::string>> get_credential_in(platform::CredentialBackend& store,
                                                     const CredentialKeyArgs& args) {
  auto entry = platform::CredentialEntry::open(store, args.key);
  if (!entry) return prefixed(kOpenFailed, entry.error());
  auto secret = entry->get_password();
  if (!secret) return prefixed("Failed to read credential: ", secret.error());
  return secret;
}

// No case is made for a key without an entry: whatever delete_credential reports as a failure is
// passed on as one.
Result<void> delete_credential_in(platform::CredentialBackend& store, const CredentialKeyArgs& args) {
  auto entry = platform::CredentialEntry::open(store, args.key);
  if (!entry) return prefixed(kOpenFailed, entry.error());
  if (auto deleted = entry->delete_credential(); !deleted)
    return prefixed("Failed to delete credential: ", deleted.error());
  return {};
}

Result<void> store_credential(const StoreCredentialArgs& args) {
  return store_credential_in(platform::credential_backend(), args);
}

Result<std::optional<std::string>> get_credential(const CredentialKeyArgs& args) {
  return get_credential_in(platform::credential_backend(), args);
}

Result<void> delete_credential(const CredentialKeyArgs& args) {
  return delete_credential_in(platform::credential_backend(), args);
}

}  // namespace ovd::commands

// Credential commands over the operating system's credential store.
//
// The bodies of the command table (dispatch.cpp), on the calling window's
// queue; calls from the two windows may overlap (credential_store.hpp).
//
// Error texts: "Failed to open keyring entry: " when the key is outside the
// store's limits, else "Failed to store credential: ", "Failed to read
// credential: " or "Failed to delete credential: ", each followed by the
// store's description. No text contains the secret.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "base/result.hpp"
#include "lib/args.hpp"
#include "lib/platform/credential_store.hpp"

namespace ovd::commands {

struct StoreCredentialArgs {
  std::string key;
  std::string value;
  static constexpr auto fields() {
    return std::tuple{field("key", &StoreCredentialArgs::key), field("value", &StoreCredentialArgs::value)};
  }
};
struct CredentialKeyArgs {
  std::string key;
  static constexpr auto fields() { return std::tuple{field("key", &CredentialKeyArgs::key)}; }
};

// The bodies against a given store: nothing, the stored text (nullopt when
// there is no entry), nothing.
Result<void> store_credential_in(platform::CredentialBackend& store, const StoreCredentialArgs& args);
Result<std::optional<std::string>> get_credential_in(platform::CredentialBackend& store, const CredentialKeyArgs& args);
Result<void> delete_credential_in(platform::CredentialBackend& store, const CredentialKeyArgs& args);

// The same against the process's store (platform::credential_backend()).
Result<void> store_credential(const StoreCredentialArgs& args);
Result<std::optional<std::string>> get_credential(const CredentialKeyArgs& args);
Result<void> delete_credential(const CredentialKeyArgs& args);

}  // namespace ovd::commands

// Credential commands over the operating system's credential store.
//
// Command handlers for the command table (dispatch.cpp): each reads its
// arguments with the ArgReader, runs its body and yields the answer's JSON
// text or the one error text.
//
// Error texts: "Failed to open keyring entry: " when the key is outside the
// store's limits, else "Failed to store credential: ", "Failed to read
// credential: " or "Failed to delete credential: ", each followed by the
// store's description. No text contains the secret. Main thread.
#pragma once

#include <string>

#include "lib/app_handle.hpp"
#include "lib/args.hpp"
#include "lib/platform/credential_store.hpp"
#include "base/result.hpp"

namespace ovd::commands {

struct StoreCredentialArgs {
  std::string key;
  std::string value;
};
struct CredentialKeyArgs {
  std::string key;
};

// Bodies: answer "null", the stored text as a JSON string, or null when
// there is no entry.
Result<std::string> store_credential_body(platform::CredentialBackend& store, const StoreCredentialArgs& args);
Result<std::string> get_credential_body(platform::CredentialBackend& store, const CredentialKeyArgs& args);
Result<std::string> delete_credential_body(platform::CredentialBackend& store, const CredentialKeyArgs& args);

Result<std::string> store_credential(const ArgReader& args, AppHandle& app);
Result<std::string> get_credential(const ArgReader& args, AppHandle& app);
Result<std::string> delete_credential(const ArgReader& args, AppHandle& app);

}  // namespace ovd::commands

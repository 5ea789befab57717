// The operating system's credential store, reduced to what the credential
// commands need: one text secret per (service, account) pair.
//
// A CredentialBackend is the platform's store (libsecret's Secret Service on
// Linux; an in-memory map in the test build). CredentialEntry wraps one pair
// and applies the limits the program promises on every platform, whatever the
// backend would accept itself: an account of at most kMaxAccountUnits UTF-16
// code units without NUL, and a secret of at most kMaxSecretUnits UTF-16 code
// units (both inclusive). Error texts are descriptions only (the commands add
// their prefixes) and never contain the secret.
//
// Thread: any; calls may overlap (the commands run on the windows' queues):
// the memory map locks, and libsecret's synchronous calls are thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovd::platform {

inline constexpr std::string_view kCredentialService = "orva-vendrel";
// The Windows credential manager's limits: a generic credential's user name
// (our account) and its blob of 2,560 bytes of UTF-16 text.
inline constexpr std::size_t kMaxAccountUnits = 513;
inline constexpr std::size_t kMaxSecretUnits = 1280;

class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;
  // Creates or replaces the one entry of (service, account).
  virtual Result<void> store(std::string_view service, std::string_view account, std::string_view secret) = 0;
  // The stored bytes, or nullopt when there is no entry.
  virtual Result<std::optional<std::string>> read(std::string_view service, std::string_view account) = 0;
  // Succeeds also when there is no entry.
  virtual Result<void> erase(std::string_view service, std::string_view account) = 0;
};

// The Secret Service through libsecret, items in the default collection with
// the attributes "service" and "account".
std::unique_ptr<CredentialBackend> make_libsecret_backend();
// A process-local map, for tests.
std::unique_ptr<CredentialBackend> make_memory_backend();

// The process-wide backend, chosen on first use: libsecret; in the test build
// the in-memory map when the environment variable OVD_TEST_CREDENTIALS is
// "memory".
CredentialBackend& credential_backend();

// Number of UTF-16 code units of valid UTF-8 text.
std::size_t utf16_length(std::string_view utf8);

// One entry of the service "orva-vendrel".
class CredentialEntry {
 public:
  // Checks the account against the limits; touches no stored data.
  static Result<CredentialEntry> open(CredentialBackend& backend, std::string account);

  // Refuses a secret over the limit before the store is touched, so the
  // earlier value stays.
  Result<void> set_password(std::string_view secret);
  // nullopt when there is no entry; fails when the stored bytes are not UTF-8.
  Result<std::optional<std::string>> get_password();
  // Succeeds also when there was no entry.
  Result<void> delete_credential();

 private:
  CredentialEntry(CredentialBackend& backend, std::string account) : backend_(&backend), account_(std::move(account)) {}
  CredentialBackend* backend_;
  std::string account_;
};

}  // namespace ovd::platform

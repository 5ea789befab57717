/*
 * Applies the length and text rules for credentials in front of whichever backend holds them. An
 * entry is opened on a checked account and then passes its calls to the backend under one fixed
 * service name. Lengths are counted in UTF-16 units although the text is UTF-8, and stored bytes
 * are checked again when read, since another program may have written them.
 */
#include "lib/platform/credential_store.hpp"

#include <cstdlib>

#include "lib/build_config.hpp"
#include "lib/text.hpp"

namespace ovd::platform {

// Counts lead bytes only, without validating. A one-byte letter followed by a four-byte emoji
// gives 1 + 2 = 3 units.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four-byte sequences are surrogate pairs
  }
  return units;
}

// The static is initialised once, even when threads race here, so a later change to the
// environment variable has no effect.
CredentialBackend& credential_backend() {
  static const std::unique_ptr<CredentialBackend> kBackend = [] {
    if constexpr (build::kTestHooks) {
      const char* choice = std::getenv("OVD_TEST_CREDENTIALS");
      if (choice && std::string_view(choice) == "memory") return make_memory_backend();
    }
    return make_libsecret_backend();
  }();
  return *kBackend;
}

// The entry keeps a pointer to the backend, which must outlive it. An account of 513 units passes;
// 514 is refused.
Result<CredentialEntry> CredentialEntry::open(CredentialBackend& backend, std::string account) {
  if (account.find('\0') != std::string::npos) return fail("the key contains a NUL character");
  const std::size_t units = utf16_length(account);
  if (units > kMaxAccountUnits) {
    return fail("the key is " + std::to_string(units) + " UTF-16 code units long; the limit is " +
                std::to_string(kMaxAccountUnits));
  }
  return CredentialEntry(backend, std::move(account));
}

Result<void> CredentialEntry::set_password(std::string_view secret) {
  // Exactly the limit passes. The text names lengths only, never the secret.
  const std::size_t units = utf16_length(secret);
  if (units > kMaxSecretUnits) {
    return fail("the secret is " + std::to_string(units) + " UTF-16 code units long; the limit is " +
                std::to_string(kMaxSecretUnits));
  }
  return backend_->store(kCredentialService, account_, secret);
}

Result<std::optional<std::string>> CredentialEntry::get_password() {
  auto stored = backend_->read(kCredentialService, account_);
  // A backend error and a missing entry both go back unchanged; only bytes that exist are checked.
  if (!stored || !stored->has_value()) return stored;
  const std::string& bytes = **stored;
  // A secret is text: a NUL byte inside is refused like invalid UTF-8.
  if (!text::is_valid_utf8(bytes) || bytes.find('\0') != std::string::npos) {
    return fail("the stored secret is not valid UTF-8 text");
  }
  return stored;
}

Result<void> CredentialEntry::delete_credential() { return backend_->erase(kCredentialService, account_); }

}  // namespace ovd::platform

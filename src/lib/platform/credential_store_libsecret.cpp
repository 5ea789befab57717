#include <libsecret/secret.h>

#include "lib/platform/credential_store.hpp"

namespace ovd::platform {
namespace {

// Matched on the two attributes alone, so an entry is the (service, account)
// pair whatever wrote it (secret-tool, an older build).
const SecretSchema kSchema = {
    "com.orvaco.vendrel.Credential",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// The headless core does not include the GTK layer's owner header; GLib's
// own g_autoptr releases what libsecret hands back.
Error from_gerror(const GError* error, const char* fallback) {
  return fail(error && error->message ? error->message : fallback);
}

class LibsecretBackend final : public CredentialBackend {
 public:
  Result<void> store(std::string_view service, std::string_view account, std::string_view secret) override {
    const std::string svc(service), acct(account);
    const std::string label = acct + "." + svc;
    // Stored as bytes with their length, so the text comes back exactly
    // (a NUL inside it included).
    g_autoptr(SecretValue) value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    g_autoptr(GError) error = nullptr;
    const gboolean ok =
        secret_password_store_binary_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error,
                                          "service", svc.c_str(), "account", acct.c_str(), nullptr);
    if (!ok) return from_gerror(error, "the secret service refused the secret");
    return {};
  }

  Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override {
    const std::string svc(service), acct(account);
    g_autoptr(GError) error = nullptr;
    g_autoptr(SecretValue) value = secret_password_lookup_binary_sync(&kSchema, nullptr, &error, "service", svc.c_str(),
                                                                      "account", acct.c_str(), nullptr);
    if (error) return from_gerror(error, "the secret service failed");
    if (!value) return std::optional<std::string>{};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    return std::optional<std::string>{std::string(bytes, length)};
  }

  Result<void> erase(std::string_view service, std::string_view account) override {
    const std::string svc(service), acct(account);
    g_autoptr(GError) error = nullptr;
    // FALSE without an error means nothing matched, which is success here.
    secret_password_clear_sync(&kSchema, nullptr, &error, "service", svc.c_str(), "account", acct.c_str(), nullptr);
    if (error) return from_gerror(error, "the secret service failed");
    return {};
  }
};

}  // namespace

std::unique_ptr<CredentialBackend> make_libsecret_backend() { return std::make_unique<LibsecretBackend>(); }

}  // namespace ovd::platform

/*
 * Keeps credentials in a map that lives and dies with the backend object, so nothing reaches the
 * system's store. Each operation holds the one mutex for its whole length, which lets calls from
 * several threads overlap.
 */
#include <map>
#include <mutex>
#include <utility>

#include "lib/platform/credential_store.hpp"

namespace ovd::platform {
namespace {

class MemoryBackend final : public CredentialBackend {
 public:
  Result<void> store(std::string_view service, std::string_view account, std::string_view secret) override {
    std::lock_guard lock(mutex_);
    entries_[{std::string(service), std::string(account)}] = std::string(secret);
    return {};
  }
  Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mutex_);
    auto it = entries_.find({std::string(service), std::string(account)});
    if (it == entries_.end()) return std::optional<std::string>{};
    // Hands out a copy, so the caller's text stays valid after the lock is released and the entry
    // is replaced or erased.
    return std::optional<std::string>{it->second};
  }
  Result<void> erase(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mutex_);
    entries_.erase({std::string(service), std::string(account)});
    return {};
  }

 private:
  std::mutex mutex_;
  // Keyed by the pair rather than a joined string, so ("ab", "c") and ("a", "bc") stay separate
  // entries.
  std::map<std::pair<std::string, std::string>, std::string> entries_;
};

}  // namespace

std::unique_ptr<CredentialBackend> make_memory_backend() { return std::make_unique<MemoryBackend>(); }

}  // namespace ovd::platform

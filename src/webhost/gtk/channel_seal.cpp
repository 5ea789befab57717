#include "webhost/gtk/channel_seal.hpp"

#include <sys/random.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace ovd::webhost {

std::string new_channel_seal() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    // Without a random source no seal is safe; a guessable one is worse than none.
    if (n <= 0) std::abort();
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string seal;
  for (auto b : bytes) {
    seal.push_back(kHex[b >> 4]);
    seal.push_back(kHex[b & 0xF]);
  }
  return seal;
}

std::string channel_seal_script(std::string_view seal) {
  // The seal lives only in this closure; the wrapper can be neither replaced
  // nor removed, so every message of the document carries it.
  return R"JS((function () {
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  if (!handler) return;
  // Bound now, so nothing the document later puts on Reflect or
  // Function.prototype sees the seal go by.
  var post = handler.postMessage.bind(handler);
  var seal = )JS" +
         nlohmann::json(std::string(seal)).dump() + R"JS(;
  Object.defineProperty(handler, 'postMessage', {
    value: function postMessage(message) { return post([seal, message]); },
  });
})();)JS";
}

}  // namespace ovd::webhost

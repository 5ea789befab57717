#include "webhost/gtk/global_shortcut.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <algorithm>

#include "base/ascii.hpp"

namespace ovd::webhost {

namespace {

bool x11_display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

// keybinder_init installs its X event filter; once per process, and only on
// an X11 display that is open.
bool keybinder_ready() {
  static bool initialised = false;
  if (!initialised && x11_display()) {
    keybinder_init();
    initialised = true;
  }
  return initialised;
}

void on_key(const char*, void* data) {
  (*static_cast<GlobalShortcut::Handler*>(data))({true, keybinder_get_current_event_time()});
}

}  // namespace

std::string gtk_accelerator_text(const std::string& accelerator) {
  if (accelerator.find('<') != std::string::npos) return accelerator;
  std::string result;
  std::string key;
  std::size_t start = 0;
  while (true) {
    const auto plus = accelerator.find('+', start);
    if (plus == std::string::npos) {
      key = accelerator.substr(start);
      break;
    }
    if (plus + 1 == accelerator.size()) {
      if (plus != start) return {};  // "Alt+": no key
      return result.append("plus");  // "Ctrl++": the plus key itself
    }
    const auto modifier = ascii::lower(accelerator.substr(start, plus - start));
    if (modifier == "alt") {
      result += "<Alt>";
    } else if (modifier == "ctrl" || modifier == "control") {
      result += "<Control>";
    } else if (modifier == "shift") {
      result += "<Shift>";
    } else if (modifier == "super") {
      result += "<Super>";
    } else {
      return {};
    }
    start = plus + 1;
  }
  if (key.empty()) return {};
  // One character names its key in lower case; longer names are key names
  // as GDK spells them ("F1", "space", "Escape").
  return result.append(key.size() == 1 ? ascii::lower(key) : key);
}

std::unique_ptr<GlobalShortcut> GlobalShortcut::create() {
  keybinder_ready();
  return std::unique_ptr<GlobalShortcut>(new GlobalShortcut());
}

GlobalShortcut::~GlobalShortcut() { unbind_all(); }

bool GlobalShortcut::bind(const std::string& accelerator, Handler handler) {
  if (!handler || !x11_display() || !keybinder_ready()) return false;
  const auto text = gtk_accelerator_text(accelerator);
  if (text.empty()) return false;
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(text.c_str(), &key, &mods);
  if (key == 0) return false;
  // keybinder owns the handler from here on and frees it through the notify
  // (the binding's end). Whether it also frees it when the grab fails is not
  // documented, so it is handed over either way: at worst one handler leaks
  // on a refused grab, never a double free.
  auto* owned = new Handler(std::move(handler));
  if (!keybinder_bind_full(text.c_str(), on_key, owned, [](gpointer data) { delete static_cast<Handler*>(data); }))
    return false;
  bound_.push_back(text);
  return true;
}

void GlobalShortcut::unbind_all() {
  for (const auto& text : bound_) keybinder_unbind_all(text.c_str());
  bound_.clear();
}

}  // namespace ovd::webhost

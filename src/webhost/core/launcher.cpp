#include "webhost/core/launcher.hpp"

#include <glib.h>

namespace ovd::webhost {

Result<void> launch_default_handler(std::string_view program, const std::string& target) {
  std::string prog(program);
  gchar* argv[] = {prog.data(), const_cast<gchar*>(target.c_str()), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so an
  // unattended launcher never lingers as a zombie.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL | G_SPAWN_STDIN_FROM_DEV_NULL);
  if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &error)) {
    std::string text = "Failed to launch " + prog + ": " + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return fail(std::move(text));
  }
  return {};
}

}  // namespace ovd::webhost

/*
 * Defers the release of a GObject to an idle callback that runs once and drops the reference.
 */
#include "webhost/gtk/gtk_ptr.hpp"

namespace ovd::webhost {

void unref_when_idle(gpointer object) {
  if (!object) return;
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        GObjectPtr<GObject> last(G_OBJECT(p));
        return G_SOURCE_REMOVE;
      },
      object, nullptr);
}

}  // namespace ovd::webhost

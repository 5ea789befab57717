// RAII owners for GLib, GObject and WebKit pointers, declared once here so
// feature code never calls g_object_unref or g_free by hand.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace ovd::webhost {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Takes a new reference when the caller does not own one (floating refs sunk).
template <typename T>
GObjectPtr<T> adopt_ref(T* p) {
  return GObjectPtr<T>(p);
}

}  // namespace ovd::webhost

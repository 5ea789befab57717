// RAII owners for GLib, GObject and WebKit pointers, declared once here so
// feature code never calls g_object_unref or g_free by hand.
#pragma once

#include <glib.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <glib-object.h>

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
// A GSList whose elements are g_malloc'ed strings (gtk_file_chooser_get_filenames).
struct GSListFreeStrings {
  void operator()(GSList* list) const { g_slist_free_full(list, g_free); }
};
struct GBytesUnref {
  void operator()(GBytes* b) const {
    if (b) g_bytes_unref(b);
  }
};
struct SoupHeadersUnref {
  void operator()(SoupMessageHeaders* h) const {
    if (h) soup_message_headers_unref(h);
  }
};
struct ScriptReplyUnref {
  void operator()(WebKitScriptMessageReply* r) const {
    if (r) webkit_script_message_reply_unref(r);
  }
};
struct UserScriptUnref {
  void operator()(WebKitUserScript* s) const {
    if (s) webkit_user_script_unref(s);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GStringListPtr = std::unique_ptr<GSList, GSListFreeStrings>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, SoupHeadersUnref>;
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

// Takes over a reference the caller already owns (a "transfer full" result).
template <typename T>
GObjectPtr<T> adopt_ref(T* p) {
  return GObjectPtr<T>(p);
}

// Takes a reference of its own to an object the caller does not own.
template <typename T>
GObjectPtr<T> retain_ref(T* p) {
  return GObjectPtr<T>(p ? static_cast<T*>(g_object_ref(p)) : nullptr);
}

// Owns a newly made GInitiallyUnowned object (a menu, a file filter): sinks
// its floating reference so the owner holds a real one.
template <typename T>
GObjectPtr<T> sink_ref(T* p) {
  if (p) g_object_ref_sink(p);
  return GObjectPtr<T>(p);
}

// Hands one reference to the main loop, which drops it once the current
// signal emission is over: for objects whose last owner lets go inside the
// object's own signal handler (a native dialog's "response").
void unref_when_idle(gpointer object);

}  // namespace ovd::webhost

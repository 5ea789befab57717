// Benchmark floor: the least a GTK + WebKitGTK program can do — one window,
// one web view with the program's web-view settings, a one-line page from a
// custom scheme. scripts/bench measures the program against it.
//
//   ovd-bench-floor                  the window, until it is closed
//   ovd-bench-floor --channel FILE   the bare command channel: the page runs
//       the script in FILE, which calls window.ovdFloorCall(cmd) for each
//       round trip (a script message with reply, the JSON text of {cmd,
//       args} as the program's page posts it, that the host answers at once
//       with a fixed JSON text, as the program answers its no-op) and
//       ends with window.ovdFloorReport(value); the value is printed as
//       JSON on standard output and the program ends.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string g_page = "<!doctype html><p>Orva Vendrel floor</p>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(g_page.data(), static_cast<gssize>(g_page.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_page.size()), "text/html");
  g_object_unref(stream);
}

// The bare channel: every message answered at once with the same text.
gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), "\"1.53.109\"");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("%s\n", text);
  std::fflush(stdout);
  g_free(text);
  gtk_main_quit();
}

// The page of the channel mode: the measuring script of the file, with the
// two calls it relies on.
std::string channel_page(const char* script_file) {
  std::ifstream in(script_file);
  const std::string script((std::istreambuf_iterator<char>(in)), {});
  return "<!doctype html><script>"
         "window.ovdFloorCall = (cmd) => window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args: {} "
         "}));"
         "window.ovdFloorReport = (v) => window.webkit.messageHandlers.report.postMessage(JSON.stringify(v));"
         "</script><script>" +
         script + "</script>";
}

}  // namespace

int main(int argc, char** argv) {
  // The program's web-view settings (src/webhost/gtk/application.cpp).
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  const bool channel = argc == 3 && std::strcmp(argv[1], "--channel") == 0;
  if (channel) g_page = channel_page(argv[2]);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "floor");

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  if (channel) {
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "ipc", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::ipc", G_CALLBACK(on_call), nullptr);
    webkit_user_content_manager_register_script_message_handler(ucm, "report");
    g_signal_connect(ucm, "script-message-received::report", G_CALLBACK(on_report), nullptr);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", ucm, nullptr));
  g_object_unref(ucm);  // the view holds it
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

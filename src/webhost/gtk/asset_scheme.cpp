// Debug lines (fallbacks, refused navigations) show only with G_MESSAGES_DEBUG=ovd-webhost (or all).
#define G_LOG_DOMAIN "ovd-webhost"

#include "webhost/gtk/asset_scheme.hpp"

#include <libsoup/soup.h>

#include "webhost/core/capability.hpp"
#include "webhost/gtk/gtk_ptr.hpp"

namespace ovd::webhost {
namespace {

// One instance belongs to the registered handler and serves every request on the scheme. The table
// is borrowed, while the policy text is its own copy.
struct SchemeState {
  const AssetTable* table;
  std::string csp;
};

void fail_request(WebKitURISchemeRequest* request, const std::string& text) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Answers one request in three steps: check the host, look the path up in the table, wrap the body
// in a response. Each early return has already finished the request with an error, so the page's
// load fails instead of staying pending.
void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const SchemeState*>(data);
  GCharPtr host;
  if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)) {
    // The host string belongs to the GUri, so it is copied before the unref below. An address that
    // does not parse, or has no host, leaves host null and is refused like a foreign one.
    if (g_uri_get_host(uri)) host.reset(g_strdup(g_uri_get_host(uri)));
    g_uri_unref(uri);
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!host || std::string_view(host.get()) != "localhost") {
    fail_request(request, std::string("not found: ") + webkit_uri_scheme_request_get_uri(request));
    return;
  }
  auto served =
      serve_asset(*state->table, path ? path : "/", [](const std::string& line) { g_debug("%s", line.c_str()); });
  if (!served) {
    fail_request(request, served.error().text);
    return;
  }
  // Read before the move below, which leaves served->body without its content.
  const auto size = static_cast<gint64>(served->body.size());
  // The stream may be read after this function returns, so the bytes must not live on its stack.
  // The string moves to the heap first and data() is taken from that copy; the GBytes deletes it
  // once its last reference goes.
  auto* body = new std::string(std::move(served->body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (served->is_html) soup_message_headers_append(headers, "Content-Security-Policy", state->csp.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AppOrigin& origin, const AssetTable& table,
                         std::string html_csp) {
  // WebKit holds state as the handler's user data and deletes it through the destroy callback.
  auto* state = new SchemeState{&table, std::move(html_csp)};
  webkit_web_context_register_uri_scheme(context, origin.scheme().c_str(), on_request, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
}

}  // namespace ovd::webhost

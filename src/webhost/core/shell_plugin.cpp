/*
 * Connects links in the page to the shell command: the script catches the click and posts
 * "plugin:shell|open", and the handler registered here runs shell_open and answers. The script's
 * prefix test only chooses which clicks to take over; the scope check in shell_open decides what
 * opens.
 */
#include "webhost/core/shell_plugin.hpp"

#include "webhost/core/shell_open.hpp"

namespace ovd::webhost {

namespace {

// Bubble phase on window: runs after the page's own handlers, so a link the
// page handles itself is not opened twice.
constexpr const char* kShellStartScript = R"js((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var ipc = handlers && handlers.ipc;
  if (!ipc) return;
  var post = ipc.postMessage.bind(ipc);
  var prefixes = ['http://', 'https://', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented) return;
    var link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!(link instanceof HTMLAnchorElement)) return;
    if (link.target.toLowerCase() !== '_blank') return;
    var href = link.href;
    var opens = prefixes.some(function (p) { return href.indexOf(p) === 0; });
    if (!opens) return;
    event.preventDefault();
    post({ cmd: 'plugin:shell|open', args: { path: href } }).catch(function (error) {
      console.error('[shell] open failed:', error && error.message ? error.message : error);
    });
  });
})();
)js";

}  // namespace

void register_shell_plugin(Router& router, std::string launcher) {
  // The handler owns its launcher string, as it stays in the router after this function returns.
  router.add("plugin:shell|open", [launcher = std::move(launcher)](Call& call) {
    if (auto r = shell_open(call.args, launcher); r) call.responder.resolve_null();
    else call.responder.reject(r.error().text);
  });
}

// The script does nothing in a page without the ipc message handler. It tests link.href, the
// resolved address, so a relative link is judged by the scheme it resolves to.
std::string shell_start_script() { return kShellStartScript; }

}  // namespace ovd::webhost

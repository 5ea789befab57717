// ovd-harness: the host's real command dispatcher and plug-ins without GTK,
// for the page's tests.
//
// Protocol, one JSON object per line:
//   stdin   {"id":1,"cmd":"plugin:sql|select","args":{...},"window":"main"}
//           ("args" defaults to {}, "window" to "main"; the caller's
//           document is the application's origin)
//   stdout  {"id":1,"ok":true,"value":<json>}
//           {"id":1,"ok":false,"error":"<text>"}
//           {"event":"<name>","ids":[<listener ids>],"payload":"<json text>",
//            "window":"<label of the view it is for>"}
// Each window label that appears is one view with its own listeners; an
// event line comes before the answer of the call that emitted it. A line
// that is not a request object is answered with "id" null (or its id) and an
// error. Nothing else is written to stdout: anything the process would print
// there goes to stderr. At the end of stdin the harness waits for every call
// still running, then exits with status 0.
//
// The program's own application context supplies the capability (a framework
// command it does not grant to the calling window is refused; one it grants
// that the harness does not serve is "not found") and the preload list: the
// database "sqlite:ovd.db" is opened in the configuration folder
// ($XDG_CONFIG_HOME/<identifier>) before the first line is read.
//
// As in the test build of the program, "plugin:shell|open" starts the
// launcher program (OVD_TEST_BROWSER_LAUNCHER) and the dialog commands answer
// from the preset file OVD_TEST_DIALOG_ANSWERS; no dialog is ever shown.
//
// `ovd-harness --list-commands` prints the names of the program's command
// table as one JSON array and exits.
#include <glib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "app/wiring.hpp"
#include "lib/app_context.hpp"
#include "lib/app_handle.hpp"
#include "lib/dispatch.hpp"
#include "lib/platform/app_dirs.hpp"
#include "webhost/core/assets.hpp"
#include "webhost/core/dialog_presets.hpp"
#include "webhost/core/events.hpp"
#include "webhost/core/json_text.hpp"
#include "webhost/core/main_thread.hpp"
#include "webhost/core/message_json.hpp"
#include "webhost/core/router.hpp"
#include "webhost/core/sql_plugin.hpp"

namespace ovd::harness {
namespace {

using nlohmann::json;
using webhost::ViewId;

class StubApp : public AppHandle {
 public:
  Result<void> set_tray_tooltip(const std::string& text) override {
    tooltip_ = text;
    return {};
  }

 private:
  std::string tooltip_ = "Orva Vendrel\nSavings: $0.00";
};

// The protocol's output: main thread only, one line per write.
class Output {
 public:
  explicit Output(FILE* out) : out_(out) {}

  void line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
  }

  void answer(const json& id, bool ok, const std::string& text) {
    if (!ok) {
      line(webhost::dump_json(json{{"id", id}, {"ok", false}, {"error", text}}));
      return;
    }
    // The value text is already JSON; it is copied as it is unless it spans
    // lines, which one protocol line cannot.
    std::string value = text;
    if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos) {
      json parsed = json::parse(text, nullptr, false);
      if (parsed.is_discarded()) return answer(id, false, "the command's answer is not JSON");
      value = webhost::dump_json(parsed);
    }
    line("{\"id\":" + webhost::dump_json(id) + ",\"ok\":true,\"value\":" + value + "}");
  }

 private:
  FILE* out_;
};

class Harness {
 public:
  Harness(Output& out, webhost::Router& router, std::string document)
      : out_(out), router_(router), document_(std::move(document)) {}

  // Main thread.
  void handle_line(const std::string& text) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) return;
    // Read as the web view reads a page's message (message_json.hpp).
    json request = webhost::parse_message(text, router_.byte_list_fields());
    if (!request.is_object()) return out_.answer(nullptr, false, "request is not a JSON object");
    json id = nullptr;
    if (auto i = request.find("id"); i != request.end()) {
      // An id is echoed in the answer: only a scalar, so no nesting reaches the writer.
      if (i->is_structured()) return out_.answer(nullptr, false, "request \"id\" must be a number or a string");
      id = std::move(*i);
    }
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) return out_.answer(id, false, "request has no string \"cmd\"");
    std::string window = "main";
    if (auto w = request.find("window"); w != request.end()) {
      if (!w->is_string() || w->get_ref<const std::string&>().empty())
        return out_.answer(id, false, "request \"window\" must be a non-empty string");
      window = w->get<std::string>();
    }
    // Moved, never copied: a copy recurses once per nesting level.
    json args = json::object();
    if (auto a = request.find("args"); a != request.end()) args = std::move(*a);

    ++pending_;
    webhost::Responder responder([this, id](bool ok, std::string answer) {
      webhost::post_to_main([this, id, ok, answer = std::move(answer)] {
        out_.answer(id, ok, answer);
        --pending_;
        maybe_quit();
      });
    });
    router_.route(webhost::Call{cmd->get<std::string>(), std::move(args),
                                webhost::Caller{view_of(window), window, document_, true}, std::move(responder)});
  }

  // Main thread.
  void end_of_input(GMainLoop* loop) {
    loop_ = loop;
    maybe_quit();
  }

 private:
  ViewId view_of(const std::string& label) {
    auto it = views_.find(label);
    if (it != views_.end()) return it->second;
    const ViewId view = views_.size() + 1;
    views_.emplace(label, view);
    webhost::event_hub().add_view(
        view, label,
        [this, label](const std::string& event, const std::set<std::uint64_t>& ids, const std::string& payload) {
          out_.line(webhost::dump_json(json{{"event", event}, {"ids", ids}, {"payload", payload}, {"window", label}}));
        });
    return view;
  }

  void maybe_quit() {
    if (loop_ && pending_ == 0) g_main_loop_quit(loop_);
  }

  Output& out_;
  webhost::Router& router_;
  const std::string document_;  // every caller's document: the application's entry page
  std::map<std::string, ViewId> views_;
  std::size_t pending_ = 0;
  GMainLoop* loop_ = nullptr;
};

int list_commands() {
  json names = json::array();
  for (const auto& spec : command_table()) names.push_back(std::string(spec.name));
  std::puts(names.dump().c_str());
  return 0;
}

int run() {
  // The protocol keeps the real stdout; fd 1 becomes stderr, so that nothing
  // any library prints can break a protocol line.
  const int protocol_fd = dup(STDOUT_FILENO);
  FILE* protocol = protocol_fd >= 0 ? fdopen(protocol_fd, "w") : nullptr;
  if (!protocol || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fprintf(stderr, "ovd-harness: cannot set up the protocol output: %s\n", std::strerror(errno));
    return 1;
  }
  Output out(protocol);

  webhost::mark_main_thread();
  const AppContext ctx = create_app_context(webhost::embedded_assets());
  webhost::SqlPlugin sql(platform::app_config_dir());
  if (auto r = sql.preload(ctx.sql_preload); !r) {
    std::fprintf(stderr, "ovd-harness: %s\n", r.error().text.c_str());
    return 1;
  }

  StubApp app;
  webhost::Router router{webhost::AppOrigin(ctx.scheme)};
  app::wire_router(router, ctx, {sql, app, webhost::register_preset_dialogs});
  const std::string document = router.origin().origin() + "/";

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Harness harness(out, router, document);
  std::thread reader([&harness, loop] {
    // Read in blocks: a request of a saved message is a few KB, which
    // std::getline on std::cin takes byte by byte. A last line without a
    // line feed counts as a line.
    std::string pending;
    char block[64 * 1024];
    for (;;) {
      const ssize_t got = read(STDIN_FILENO, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      pending.append(block, static_cast<std::size_t>(got));
      std::size_t start = 0;
      for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        webhost::post_to_main([&harness, line = pending.substr(start, end - start)] { harness.handle_line(line); });
      pending.erase(0, start);
    }
    if (!pending.empty()) webhost::post_to_main([&harness, line = std::move(pending)] { harness.handle_line(line); });
    webhost::post_to_main([&harness, loop] { harness.end_of_input(loop); });
  });
  g_main_loop_run(loop);
  reader.join();
  g_main_loop_unref(loop);
  std::fclose(protocol);
  return 0;
}

}  // namespace
}  // namespace ovd::harness

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list-commands") == 0) return ovd::harness::list_commands();
  if (argc != 1) {
    std::fprintf(stderr, "usage: ovd-harness [--list-commands]\n");
    return 2;
  }
  return ovd::harness::run();
}

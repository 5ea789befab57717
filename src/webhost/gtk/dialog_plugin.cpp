/*
 * Turns five commands from the page into native GTK dialogs and sends the user's choice back
 * through the call's responder. Each command handler reads the arguments, lets a test preset
 * answer if there is one, builds the dialog, and moves the responder into a heap state owned by
 * the dialog's "response" connection. The handler then returns to the event loop; the response
 * callback answers later, and the state's destructor answers as cancelled if no response came. A
 * start script routes the page's alert and confirm into the same commands.
 */
#include "webhost/gtk/dialog_plugin.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "webhost/core/dialog_request.hpp"
#include "webhost/gtk/gtk_ptr.hpp"
#ifdef OVD_TEST_HOOKS
#include "webhost/core/dialog_presets.hpp"
#endif

namespace ovd::webhost {
namespace {

using WindowLookup = std::function<GtkWindow*(const std::string&)>;

// A successful result already holds JSON text and is passed on unchanged; a failure rejects the
// call with its message.
void answer(Responder& responder, Result<std::string> result) {
  if (result) responder.resolve_json(std::move(*result));
  else responder.reject(std::move(result).take_error().text);
}

// True when the test build's preset answers took the call.
bool answered_by_preset(std::string_view kind, Call& call) {
#ifdef OVD_TEST_HOOKS
  // A preset consumes the call's responder, so the caller must return at once on true and build no
  // dialog.
  if (auto preset = take_preset_dialog_answer(kind, call.cmd, call.args)) {
    answer(call.responder, std::move(*preset));
    return true;
  }
#else
  (void)kind;
  (void)call;
#endif
  return false;
}

// The window is looked up anew for each call, since it may have closed since an earlier one. An
// empty lookup or an unknown label gives nullptr, which the dialogs below take as having no
// parent.
GtkWindow* parent_of(const WindowLookup& lookup, const Call& call) {
  return lookup ? lookup(call.caller.window_label) : nullptr;
}

// GtkFileFilter patterns are case-sensitive: "pdf" becomes "*.[pP][dD][fF]".
std::string extension_pattern(const std::string& extension) {
  // The bare star also matches names without a dot, which "*.*" would leave out.
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    // Only letters need a bracket pair; digits and other characters go in as they are. For example
    // "mp3" becomes "*.[mM][pP]3".
    if (ascii::is_alpha(c)) {
      pattern += '[';
      pattern += ascii::to_lower(c);
      pattern += ascii::to_upper(c);
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const auto& f : filters) {
    // A filter without patterns would match no file, so it is left out of the chooser's list.
    if (f.extensions.empty()) continue;
    // A new filter has a floating reference. Sinking it gives this scope a reference of its own,
    // and the chooser takes another when the filter is added.
    auto filter = sink_ref(gtk_file_filter_new());
    std::string name = f.name;
    // A nameless filter is labelled by its extensions: "png" and "jpg" give "*.png, *.jpg".
    if (name.empty())
      for (const auto& e : f.extensions) name += (name.empty() ? "*." : ", *.") + e;
    gtk_file_filter_set_name(filter.get(), name.c_str());
    for (const auto& e : f.extensions) gtk_file_filter_add_pattern(filter.get(), extension_pattern(e).c_str());
    gtk_file_chooser_add_filter(chooser, filter.get());
  }
}

// A folder opens there; a file name preselects it (open) or becomes the
// proposed name (save), in its folder when that folder exists.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  GCharPtr base(g_path_get_basename(path.c_str()));
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  // Only an absolute path may choose the folder. When saving, "report.txt" gives the folder "."
  // and is not absolute, so just the name is proposed; "/tmp/report.txt" also opens /tmp. When
  // opening, a missing file in an existing folder still opens that folder.
  const bool absolute = g_path_is_absolute(path.c_str());
  const bool dir_exists = absolute && g_file_test(dir.get(), G_FILE_TEST_IS_DIR);
  if (save) {
    if (dir_exists) gtk_file_chooser_set_current_folder(chooser, dir.get());
    gtk_file_chooser_set_current_name(chooser, base.get());
  } else if (absolute && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  } else if (dir_exists) {
    gtk_file_chooser_set_current_folder(chooser, dir.get());
  }
}

// What an open or save dialog needs at response time, after the call that started it has returned.
// The signal connection owns it, so it is freed with the dialog.
struct FileDialogState {
  Responder responder;
  FileDialogRequest request;
  bool save = false;
  // Gone without a response: answered as cancelled.
  ~FileDialogState() {
    if (!responder.answered()) responder.resolve_null();
  }
};

// Runs once the user has accepted or cancelled. Any response other than accept leaves paths empty,
// which is how the answer functions are told of a cancel.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<FileDialogState*>(data);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // The multiple flag counts only for opening; a save always takes the single-name branch.
    if (state->request.multiple && !state->save) {
      GStringListPtr list(gtk_file_chooser_get_filenames(chooser));
      for (GSList* l = list.get(); l; l = l->next)
        if (l->data) paths.emplace_back(static_cast<const char*>(l->data));
    } else if (GCharPtr name{gtk_file_chooser_get_filename(chooser)}) {
      paths.emplace_back(name.get());
    }
  }
  answer(state->responder,
         state->save ? save_answer(paths.empty() ? std::string() : paths.front()) : open_answer(state->request, paths));
  // The reference taken when the dialog was made; its last owner, whose
  // finalisation also frees state. Not dropped inside its own emission.
  unref_when_idle(dialog);
}

// Serves both open and save. Arguments are read before the preset is tried, so malformed ones are
// rejected in test builds too. Until the responder is moved into the state, call.responder must be
// the one that answers.
void show_file_dialog(Call& call, bool save, const WindowLookup& lookup) {
  auto request = read_file_dialog_request(call.cmd, call.args);
  if (!request) {
    call.responder.reject(request.error().text);
    return;
  }
  if (answered_by_preset(save ? "save" : "open", call)) return;

  GtkWindow* parent = parent_of(lookup, call);
  const auto action = save                 ? GTK_FILE_CHOOSER_ACTION_SAVE
                      : request->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = !request->title.empty() ? request->title.c_str()
                      : save                  ? "Save File"
                      : request->directory    ? "Open Folder"
                                              : "Open File";
  // The caller owns the reference returned here. It is kept as a raw pointer on purpose: it must
  // outlive this function and is dropped in on_file_response.
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(native);
  // Without a parent the dialog is not modal.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  else gtk_file_chooser_set_select_multiple(chooser, request->multiple);
  add_filters(chooser, request->filters);
  apply_default_path(chooser, request->default_path, save);

  // The request is moved only now because the title, filters and default path above are still read
  // from it. Moving it earlier would leave those reads with emptied values.
  auto state = std::make_unique<FileDialogState>();
  state->responder = std::move(call.responder);
  state->request = std::move(*request);
  state->save = save;
  // From release() on, the connection owns the state. Its destroy notifier deletes the state when
  // the handler goes away, whether or not a response was ever given.
  g_signal_connect_data(
      native, "response", G_CALLBACK(on_file_response), state.release(),
      [](gpointer data, GClosure*) { delete static_cast<FileDialogState*>(data); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// Selects the button set, and with it the form of the answer: kOk answers null, the other two
// answer true or false.
enum class Buttons { kOk, kYesNo, kOkCancel };

// The page's label shown literally, not read as a mnemonic.
std::string button_label(const std::string& page_label, const char* fallback) {
  // The built-in fallback goes back untouched, so the underscore in "_OK" still marks its
  // mnemonic. A page label has each underscore doubled: "save_as" becomes "save__as", which GTK
  // draws with one underscore.
  if (page_label.empty()) return fallback;
  std::string label;
  for (char c : page_label) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

// Carries the responder from the call to the response, as FileDialogState does for files, but the
// cancelled answer depends on the button set.
struct MessageState {
  Responder responder;
  bool yes_no_answer = false;
  // Gone without a response (its parent was destroyed): answered as cancelled.
  ~MessageState() {
    if (responder.answered()) return;
    if (yes_no_answer) responder.resolve_json("false");
    else responder.resolve_null();
  }
};

// Closing the dialog by its window frame arrives here as a response that is neither OK nor YES, so
// ask and confirm answer false. The answer must come before the destroy, and state must not be
// used after it.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<MessageState*>(data);
  if (state->yes_no_answer)
    state->responder.resolve_json(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES ? "true" : "false");
  else state->responder.resolve_null();
  gtk_widget_destroy(GTK_WIDGET(dialog));  // also frees state
}

void show_message_dialog(Call& call, std::string_view kind, Buttons buttons, const WindowLookup& lookup) {
  auto request = read_message_request(call.cmd, call.args);
  if (!request) {
    call.responder.reject(request.error().text);
    return;
  }
  if (answered_by_preset(kind, call)) return;

  GtkWindow* parent = parent_of(lookup, call);
  // The page's error or warning kind wins over the button set. Otherwise a lone OK button shows
  // the information icon, and a dialog with two buttons shows the question icon.
  const auto type = request->kind == MessageKind::kError     ? GTK_MESSAGE_ERROR
                    : request->kind == MessageKind::kWarning ? GTK_MESSAGE_WARNING
                    : buttons == Buttons::kOk                ? GTK_MESSAGE_INFO
                                                             : GTK_MESSAGE_QUESTION;
  // Modal only over a parent: a parentless modal dialog would lock every window.
  const auto flags = parent ? GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT) : GtkDialogFlags(0);
  // "%s": the page's text is shown as text, never read as a format or markup.
  GtkWidget* dialog = gtk_message_dialog_new(parent, flags, type, GTK_BUTTONS_NONE, "%s", request->message.c_str());
  // Falls back from the page's title to the parent window's. That one may be null too, hence the
  // check before it is set.
  const char* title = !request->title.empty() ? request->title.c_str()
                      : parent                ? gtk_window_get_title(parent)
                                              : nullptr;
  if (title) gtk_window_set_title(GTK_WINDOW(dialog), title);

  auto* d = GTK_DIALOG(dialog);
  // The negative button is added first, so it comes before the affirmative one. The default
  // response is the affirmative one, which Enter activates. The response ids matter:
  // on_message_response counts only OK and YES as true.
  switch (buttons) {
    case Buttons::kOk:
      gtk_dialog_add_button(d, button_label(request->ok_label, "_OK").c_str(), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(d, GTK_RESPONSE_OK);
      break;
    case Buttons::kYesNo:
      gtk_dialog_add_button(d, button_label(request->cancel_label, "_No").c_str(), GTK_RESPONSE_NO);
      gtk_dialog_add_button(d, button_label(request->ok_label, "_Yes").c_str(), GTK_RESPONSE_YES);
      gtk_dialog_set_default_response(d, GTK_RESPONSE_YES);
      break;
    case Buttons::kOkCancel:
      gtk_dialog_add_button(d, button_label(request->cancel_label, "_Cancel").c_str(), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(d, button_label(request->ok_label, "_OK").c_str(), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(d, GTK_RESPONSE_OK);
      break;
  }

  auto state = std::make_unique<MessageState>();
  state->responder = std::move(call.responder);
  // Also read by the destructor, so a dialog destroyed with its parent answers false to ask and
  // confirm but null to message.
  state->yes_no_answer = buttons != Buttons::kOk;
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_message_response), state.release(),
      [](gpointer data, GClosure*) { delete static_cast<MessageState*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

// The script binds whatever postMessage the handler has when it runs, so a wrapper installed
// earlier is kept and one installed later is bypassed. alert swallows a failed call, as nobody
// waits for its promise. confirm gets the reply as JSON text and parses it, so only a literal true
// counts as consent; a rejected call yields false. Called without arguments, both show an empty
// text.
constexpr const char* kDialogStartScript = R"js((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var ipc = handlers && handlers.ipc;
  if (!ipc) return;
  var post = ipc.postMessage.bind(ipc);
  function text(args) {
    return args.length === 0 ? '' : String(args[0]);
  }
  window.alert = function alert() {
    post({ cmd: 'plugin:dialog|message', args: { message: text(arguments) } }).catch(function () {});
  };
  window.confirm = function confirm() {
    return post({ cmd: 'plugin:dialog|confirm', args: { message: text(arguments) } }).then(
      function (reply) { return JSON.parse(reply) === true; },
      function () { return false; });
  };
})();
)js";

}  // namespace

void register_dialog_plugin(Router& router, std::function<GtkWindow*(const std::string& label)> window_for_label) {
  // The five handlers share one lookup. Each holds a shared pointer to it, so it lives as long as
  // the last handler does.
  auto lookup = std::make_shared<WindowLookup>(std::move(window_for_label));
  router.add("plugin:dialog|open", [lookup](Call& call) { show_file_dialog(call, false, *lookup); });
  router.add("plugin:dialog|save", [lookup](Call& call) { show_file_dialog(call, true, *lookup); });
  router.add("plugin:dialog|message",
             [lookup](Call& call) { show_message_dialog(call, "message", Buttons::kOk, *lookup); });
  // ask and confirm differ only in their buttons and in the kind passed on for preset answers;
  // both give true or false.
  router.add("plugin:dialog|ask", [lookup](Call& call) { show_message_dialog(call, "ask", Buttons::kYesNo, *lookup); });
  router.add("plugin:dialog|confirm",
             [lookup](Call& call) { show_message_dialog(call, "confirm", Buttons::kOkCancel, *lookup); });
}

std::string dialog_start_script() { return kDialogStartScript; }

}  // namespace ovd::webhost

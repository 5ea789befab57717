// The dialog, shell, tray and shortcut plug-ins on a real display (run under
// xvfb-run -a dbus-run-session --). Without a display every test skips.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "webhost/core/capability.hpp"
#include "webhost/core/router.hpp"
#include "webhost/core/shell_plugin.hpp"
#include "webhost/gtk/dialog_plugin.hpp"
#include "webhost/gtk/global_shortcut.hpp"
#include "webhost/gtk/gtk_ptr.hpp"
#include "webhost/gtk/tray_icon.hpp"

// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace ovd::webhost {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Iterates the main loop until done() holds; the bound only guards against
// a hang, it measures nothing.
bool spin_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  // A steady clock keeps the limit independent of changes to the system time.
  const auto give_up = std::chrono::steady_clock::now() + limit;
  // The timer's only job is to wake the loop. A blocking iteration sleeps until some source is
  // ready, so on a quiet loop neither the deadline nor done() would be looked at again without it.
  const guint wake = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < give_up) g_main_context_iteration(nullptr, TRUE);
  // The callback asks to continue each time, so the source has to be removed here or it would go
  // on firing in later tests.
  g_source_remove(wake);
  // The condition is evaluated once more, so one that came true in the last iteration still
  // counts. It must therefore bear being called repeatedly, even after it has held.
  return done();
}

// Dispatches what is ready now and returns without waiting. Work that depends on another process
// or a later event needs spin_until instead.
void spin_idle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// What a routed call has answered so far. The flag done tells "not answered yet" from a failure,
// which has done true and ok false. The text is JSON when ok is true and the error message
// otherwise.
struct Answer {
  bool done = false;
  bool ok = false;
  std::string text;
};

// Puts the dialog and shell plug-ins behind a real router and plays the page of window "main", the
// only label that is granted anything. Tests send commands with route() and then act as the user
// on the GTK dialog that appears, or supply preset answers in a file. The plug-in asks for the
// parent window at each call, so a test may create window_ after SetUp, or leave it null to have
// no parent.
class PluginsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The backend has to be chosen before GTK is initialised. The shortcut tests talk to the X
    // server directly, so no other backend will do.
    gdk_set_allowed_backends("x11");
    // Unlike gtk_init, the check form returns false when no display can be opened, which lets
    // SetUp skip the test where gtk_init would end the process.
    display_ = gtk_init_check(nullptr, nullptr);
  }
  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no display: run under xvfb-run -a dbus-run-session --";
    // A value inherited from the environment must not reach tests that expect real dialogs.
    unsetenv("OVD_TEST_DIALOG_ANSWERS");
    fs::create_directories(dir_);
    Capability capability;
    for (const char* c : {"open", "save", "message", "ask", "confirm"})
      capability.grant(std::string("plugin:dialog|") + c, {"main"});
    capability.grant("plugin:shell|open", {"main"});
    router_.set_capability(std::move(capability));
    register_dialog_plugin(router_, [this](const std::string& label) { return label == "main" ? window_ : nullptr; });
    register_shell_plugin(router_, launcher_.string());
  }
  // This also runs after a skipped SetUp, with window_ null and no directory made. The window goes
  // before the loop is drained, so work queued by its destruction runs while the router still
  // exists. The error_code form keeps a failed removal from throwing.
  void TearDown() override {
    unsetenv("OVD_TEST_DIALOG_ANSWERS");
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
    spin_idle();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Routes cmd from the main window's page; the answer arrives in the result.
  std::shared_ptr<Answer> route(const std::string& cmd, json args) {
    // The responder shares ownership of the answer, so a reply that arrives after the test has
    // dropped its own pointer still writes to live memory.
    auto answer = std::make_shared<Answer>();
    Call call;
    call.cmd = cmd;
    call.args = std::move(args);
    call.caller.window_label = "main";
    // The caller is presented as a top-level document at the origin the router was built with.
    call.caller.document_uri = "ovd://localhost/";
    call.caller.top_level_document = true;
    call.responder = Responder([answer](bool ok, std::string text) { *answer = Answer{true, ok, std::move(text)}; });
    router_.route(std::move(call));
    return answer;
  }

  // TearDown destroys the window remembered here, so a test that destroys it earlier must set
  // window_ back to null.
  GtkWindow* make_window(const char* title) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, title);
    gtk_widget_show(GTK_WIDGET(window_));
    return window_;
  }

  // The one shown toplevel of type `type` other than our own window.
  static GtkWindow* shown_toplevel(GType type) {
    // The type test accepts derived types: GTK_TYPE_DIALOG also finds message dialogs and file
    // choosers, while the plain window from make_window matches none of these. If several match,
    // the last one in GTK's list is returned.
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
      if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        found = GTK_WINDOW(l->data);
    // Only the list belongs to the caller; the windows in it are not owned and must not be
    // released.
    g_list_free(all);
    return found;
  }

  // The stream is a temporary, so the text is flushed and the file closed before the variable
  // makes its path known to the plug-in.
  void write_presets(const json& presets) {
    presets_ = dir_ / "answers.json";
    std::ofstream(presets_) << presets.dump();
    setenv("OVD_TEST_DIALOG_ANSWERS", presets_.c_str(), 1);
  }
  // Reads the file again at each call, because the plug-in changes it as it answers: used answers
  // leave their list and a record of the calls is added.
  json read_presets() const {
    std::stringstream text;
    text << std::ifstream(presets_).rdbuf();
    return json::parse(text.str());
  }

  // Set once for the suite and read by each test's SetUp.
  static inline bool display_ = false;
  // The process id keeps test runs at the same time apart. The launcher's path is built from this
  // member, so this one must stay declared before it.
  fs::path dir_ = fs::temp_directory_path() / ("ovd-plugins-" + std::to_string(::getpid()));
  // The shell plug-in's launcher: a test writes it before it is started.
  fs::path launcher_ = dir_ / "record-launch";
  fs::path presets_;
  Router router_{AppOrigin("ovd")};
  GtkWindow* window_ = nullptr;
};

#ifdef OVD_TEST_HOOKS
// Each command draws from its own list in order, so the order of the cases matters: the three
// opens take the string, the array and null in turn, and the two saves take the path and then
// null.
TEST_F(PluginsTest, preset_answers_reach_the_page_in_their_shapes) {
  write_presets(json::parse(R"({"open": ["/tmp/a.txt", ["/tmp/a.txt", "/tmp/b.txt"], null],
                                "save": ["/tmp/out.pdf", null], "ask": [true], "confirm": [false]})"));
  struct Case {
    const char* cmd;
    json args;
    const char* answer;
  } cases[] = {
      {"plugin:dialog|open", json::object(), R"("/tmp/a.txt")"},
      {"plugin:dialog|open", json{{"options", {{"multiple", true}}}}, R"(["/tmp/a.txt","/tmp/b.txt"])"},
      {"plugin:dialog|open", json{{"options", {{"directory", true}}}}, "null"},
      {"plugin:dialog|save", json{{"options", {{"defaultPath", "report-2026-12-16.pdf"}}}}, R"("/tmp/out.pdf")"},
      {"plugin:dialog|save", json::object(), "null"},
      {"plugin:dialog|message", json{{"message", "Saved"}}, "null"},
      {"plugin:dialog|ask", json{{"message", "Go on?"}}, "true"},
      {"plugin:dialog|confirm", json{{"message", "Delete the key?"}}, "false"},
  };
  for (auto& c : cases) {
    auto a = route(c.cmd, c.args);
    // No loop iteration happens between routing and this check, so the answer must have come
    // inside the route call.
    ASSERT_TRUE(a->done) << c.cmd << ": a preset answers at once";
    EXPECT_TRUE(a->ok) << c.cmd << ": " << a->text;
    EXPECT_EQ(a->text, c.answer) << c.cmd;
  }
  EXPECT_EQ(shown_toplevel(GTK_TYPE_DIALOG), nullptr) << "no dialog is shown with presets";
  const auto left = read_presets();
  ASSERT_EQ(left["calls"].size(), std::size(cases));
  // Calls are recorded in order from index 0, so after the three opens index 3 is the first save.
  EXPECT_EQ(left["calls"][3]["args"]["options"]["defaultPath"], "report-2026-12-16.pdf");

  // The only confirm answer was used by the last case. Running out is reported as an error naming
  // the command and the file, so a test with too few presets fails with a clear reason.
  auto empty = route("plugin:dialog|confirm", json{{"message", "again?"}});
  EXPECT_FALSE(empty->ok);
  EXPECT_EQ(empty->text, "preset dialog answers: no confirm answer left in " + presets_.string());
}

TEST_F(PluginsTest, bad_arguments_fail_before_a_preset_is_used) {
  write_presets(json::parse(R"({"ask": [true]})"));
  auto a = route("plugin:dialog|ask", json{{"message", 5}});
  EXPECT_FALSE(a->ok);
  EXPECT_EQ(a->text, "invalid args `message` for command `plugin:dialog|ask`: expected a string");
  // The answer is still in its list, which shows that the arguments were checked before the preset
  // was taken.
  EXPECT_EQ(read_presets()["ask"], json::array({true}));
}
#endif

// Each case opens a real dialog, checks how it is presented, then sends the response a button or
// the window's close control would. Closing a confirm dialog, GTK_RESPONSE_DELETE_EVENT, counts as
// "false", just as cancelling does.
TEST_F(PluginsTest, message_dialogs_answer_from_their_response_without_blocking) {
  GtkWindow* parent = make_window("Orva Vendrel");
  struct Case {
    const char* cmd;
    json args;
    int response;
    const char* answer;
  } cases[] = {
      {"plugin:dialog|confirm", json{{"message", "Delete?"}}, GTK_RESPONSE_OK, "true"},
      {"plugin:dialog|confirm", json{{"message", "Delete?"}, {"okLabel", "Delete_it"}}, GTK_RESPONSE_CANCEL, "false"},
      {"plugin:dialog|confirm", json{{"message", "Delete?"}}, GTK_RESPONSE_DELETE_EVENT, "false"},
      {"plugin:dialog|ask", json{{"message", "Go on?"}, {"kind", "warning"}}, GTK_RESPONSE_YES, "true"},
      {"plugin:dialog|ask", json{{"message", "Go on?"}}, GTK_RESPONSE_NO, "false"},
      {"plugin:dialog|message", json{{"message", "%s %n <b>x</b>"}, {"kind", "error"}}, GTK_RESPONSE_OK, "null"},
  };
  for (auto& c : cases) {
    auto a = route(c.cmd, c.args);
    EXPECT_FALSE(a->done) << c.cmd << ": the handler returns before the user answers";
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(spin_until([&] { return (dialog = shown_toplevel(GTK_TYPE_MESSAGE_DIALOG)) != nullptr; })) << c.cmd;
    EXPECT_EQ(gtk_window_get_transient_for(dialog), parent);
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    EXPECT_STREQ(gtk_window_get_title(dialog), "Orva Vendrel");  // the parent's title when none is given
    // The last case's text holds printf directives and markup. Getting it back unchanged shows
    // that it was used neither as a format string nor as Pango markup.
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    GCharPtr owned(text);
    EXPECT_EQ(std::string(text ? text : ""), c.args["message"].get<std::string>()) << "shown as plain text";
    // The response signal is emitted inside this call, so the answer can be checked straight after
    // it without running the loop.
    gtk_dialog_response(GTK_DIALOG(dialog), c.response);
    ASSERT_TRUE(a->done) << c.cmd;
    EXPECT_TRUE(a->ok);
    EXPECT_EQ(a->text, c.answer) << c.cmd << " response " << c.response;
    // Lets the closed dialog finish going away, so that the next case's search cannot find it in
    // place of its own.
    spin_idle();
  }
}

// A page must not be left waiting when the parent window goes away under an open dialog. The call
// still succeeds, with the same "false" as a cancelled confirm.
TEST_F(PluginsTest, dialog_whose_window_closes_answers_as_cancelled) {
  make_window("main");
  auto a = route("plugin:dialog|confirm", json{{"message", "Wipe?"}});
  ASSERT_TRUE(spin_until([] { return shown_toplevel(GTK_TYPE_MESSAGE_DIALOG) != nullptr; }));
  gtk_widget_destroy(GTK_WIDGET(window_));
  // The widget is gone, and TearDown would otherwise destroy it a second time.
  window_ = nullptr;
  ASSERT_TRUE(spin_until([&] { return a->done; }));
  EXPECT_TRUE(a->ok);
  EXPECT_EQ(a->text, "false");
}

// No window is made, so the label lookup yields null. The dialog then has no parent to take a
// title from and shows the one given in the arguments.
TEST_F(PluginsTest, dialog_without_a_known_window_still_opens) {
  auto a = route("plugin:dialog|message", json{{"message", "hello"}, {"title", "Note"}});
  GtkWindow* dialog = nullptr;
  ASSERT_TRUE(spin_until([&] { return (dialog = shown_toplevel(GTK_TYPE_MESSAGE_DIALOG)) != nullptr; }));
  EXPECT_EQ(gtk_window_get_transient_for(dialog), nullptr);
  EXPECT_STREQ(gtk_window_get_title(dialog), "Note");
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  EXPECT_EQ(a->text, "null");
}

// The default path is used in two parts: its directory becomes the chooser's folder and its last
// component the proposed name. The answer joins them again as one JSON string.
TEST_F(PluginsTest, save_dialog_proposes_the_default_name_and_answers_the_chosen_path) {
  GtkWindow* parent = make_window("main");
  const auto folder = dir_ / "reports";
  // The chooser can only move to a folder that exists. The file itself is not created, so there is
  // nothing to overwrite.
  fs::create_directories(folder);
  const auto wanted = folder / "report-2026-12-16.pdf";
  auto a = route(
      "plugin:dialog|save",
      json{{"options", {{"defaultPath", wanted.string()}, {"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}}}}});
  EXPECT_FALSE(a->done);
  GtkWindow* dialog = nullptr;
  ASSERT_TRUE(spin_until([&] { return (dialog = shown_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
  EXPECT_EQ(gtk_window_get_transient_for(dialog), parent);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  GCharPtr name(gtk_file_chooser_get_current_name(chooser));
  EXPECT_STREQ(name.get(), "report-2026-12-16.pdf");
  // The chooser moves to a folder asynchronously.
  EXPECT_TRUE(spin_until([&] {
    // The folder may still be unknown while the chooser is moving, so null is tested before the
    // comparison. GTK returns a new string each time, which the pointer frees.
    GCharPtr current(gtk_file_chooser_get_current_folder(chooser));
    return current && folder.string() == current.get();
  }));
  // As the user would: the dialog's own accept button (a bare response would
  // skip the chooser's own checks).
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_NE(accept, nullptr);
  gtk_button_clicked(GTK_BUTTON(accept));
  // The accept button may finish its work on later loop iterations, so the answer is waited for
  // here, unlike after a direct response to a message dialog.
  ASSERT_TRUE(spin_until([&] { return a->done; }));
  EXPECT_TRUE(a->ok) << a->text;
  // dump() adds the quotes and escapes that a JSON string answer carries.
  EXPECT_EQ(a->text, json(wanted.string()).dump());
}

// Even with multiple selection asked for, cancelling answers null and not an empty array, so a
// page can tell it from a choice.
TEST_F(PluginsTest, cancelled_open_dialog_answers_null) {
  auto a = route("plugin:dialog|open", json{{"options", {{"multiple", true}, {"defaultPath", dir_.string()}}}});
  GtkWindow* dialog = nullptr;
  ASSERT_TRUE(spin_until([&] { return (dialog = shown_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(spin_until([&] { return a->done; }));
  EXPECT_TRUE(a->ok);
  EXPECT_EQ(a->text, "null");
}

// Creation must succeed although nothing on the bus shows icons. The tooltip is read back from the
// icon object, since there is no tray host to ask.
TEST_F(PluginsTest, tray_icon_without_a_tray_host_is_created_and_keeps_its_tooltip) {
  auto tray = TrayIcon::create("main-tray", "Orva Vendrel\nSavings: $0.00");
  ASSERT_TRUE(tray.ok()) << tray.error().text;
  auto& icon = *tray.value();
  EXPECT_EQ(icon.tooltip(), "Orva Vendrel\nSavings: $0.00");
  ASSERT_TRUE(icon.set_tooltip("Orva Vendrel\nSavings: $12.34").ok());
  EXPECT_EQ(icon.tooltip(), "Orva Vendrel\nSavings: $12.34");

  // The explicit length keeps the NUL inside the string; built from the literal alone it would end
  // after "a".
  auto refused = icon.set_tooltip(std::string("a\0b", 3));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "tray tooltip refused: the text contains a NUL character");
  // A refused text leaves the earlier tooltip in place.
  EXPECT_EQ(icon.tooltip(), "Orva Vendrel\nSavings: $12.34");
  // The byte 0xff cannot occur in valid UTF-8.
  EXPECT_FALSE(icon.set_tooltip("\xff").ok());
  EXPECT_EQ(TrayIcon::create("", "x").error().text, "tray icon refused: the id is empty");
  spin_idle();
}

// A stand-in notification area: the StatusNotifierWatcher that tray hosts
// run, on the test's session bus. It records the items that register.
class FakeWatcher {
 public:
  // Without a session bus the constructor stops early, ready() stays false and the test fails on
  // its wait with a hint. Otherwise the object is exported before the name is requested, so a
  // client that reacts to the name finds the object already there.
  FakeWatcher() {
    static const char* kXml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
      <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
      <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
      <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
      <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
      <property name="ProtocolVersion" type="i" access="read"/>
      <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
      <signal name="StatusNotifierHostRegistered"/>
    </interface></node>)";
    GError* error = nullptr;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus_) {
      // Takes over the error so that it is freed on return.
      GErrorPtr owned(error);
      return;
    }
    info_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable kVTable = {
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method, GVariant* params,
           GDBusMethodInvocation* invocation, gpointer self) {
          if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
            const gchar* path = nullptr;
            // The "&s" format borrows the string from params. Storing it in an Item copies it, so
            // it outlasts the call.
            g_variant_get(params, "(&s)", &path);
            // The sender is the item's unique bus name, which together with the path is enough to
            // address it later.
            static_cast<FakeWatcher*>(self)->items_.push_back({sender, path});
          }
          // Each method gets an empty reply, host registration included, since a caller left
          // without one would wait for its timeout.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
           gpointer) -> GVariant* {
          // Tells an item that a host is there to show it.
          if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
          if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
          // The one property left is the list of items, reported as empty whatever has registered;
          // tests read items() instead.
          return g_variant_new_strv(nullptr, 0);
        },
        nullptr,
        {}};
    registration_ = g_dbus_connection_register_object(bus_.get(), "/StatusNotifierWatcher", info_->interfaces[0],
                                                      &kVTable, this, nullptr, nullptr);
    // The name is acquired asynchronously. The callback that sets owned_ needs the main loop,
    // which is why tests spin on ready() before they create an icon.
    owner_ = g_bus_own_name_on_connection(
        bus_.get(), "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeWatcher*>(self)->owned_ = true; }, nullptr,
        this, nullptr);
  }
  // Undoes the set-up in reverse. The tests for zero and null cover a constructor that stopped
  // early. Both registrations carry this object's address, so they must end before it does.
  ~FakeWatcher() {
    if (owner_) g_bus_unown_name(owner_);
    if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
    if (info_) g_dbus_node_info_unref(info_);
  }
  bool ready() const { return owned_; }

  struct Item {
    std::string bus_name;
    std::string path;
  };
  const std::vector<Item>& items() const { return items_; }

  // A property of a registered item, read over the bus as a tray host would.
  std::string item_text(const Item& item, const char* property) {
    // The item lives in this same process and answers from the same main loop. A synchronous call
    // would block that loop and wait for a reply that could not be sent, so the call is
    // asynchronous and the loop is spun meanwhile. Failures become marker texts such as "<no
    // reply>", which show up in the failed comparison.
    std::optional<std::string> text;
    g_dbus_connection_call(
        bus_.get(), item.bus_name.c_str(), item.path.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", property), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr,
        [](GObject* bus, GAsyncResult* res, gpointer out) {
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), res, nullptr);
          auto* text = static_cast<std::optional<std::string>*>(out);
          if (!reply) {
            *text = "<no reply>";
            return;
          }
          // Unpacking "(v)" gives a new reference to the inner value, so the value and the reply
          // are each released.
          GVariant* value = nullptr;
          g_variant_get(reply, "(v)", &value);
          *text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr)
                                                                     : "<not a string>";
          g_variant_unref(value);
          g_variant_unref(reply);
        },
        &text);
    spin_until([&] { return text.has_value(); });
    return text.value_or("<timeout>");
  }

 private:
  GObjectPtr<GDBusConnection> bus_;
  GDBusNodeInfo* info_ = nullptr;
  guint registration_ = 0;
  guint owner_ = 0;
  bool owned_ = false;
  std::vector<Item> items_;
};

TEST_F(PluginsTest, tray_host_sees_the_tooltip_as_the_items_title) {
  // The watcher is ready before the icon is created, so the icon has somewhere to register from
  // the start.
  FakeWatcher watcher;
  ASSERT_TRUE(spin_until([&] { return watcher.ready(); })) << "no session bus: run under dbus-run-session";
  auto tray = TrayIcon::create("main-tray", "Orva Vendrel\nSavings: $0.00");
  ASSERT_TRUE(tray.ok()) << tray.error().text;
  ASSERT_TRUE(spin_until([&] { return !watcher.items().empty(); })) << "the item never registered";
  // A copy is taken because items_ may grow, and move its elements, while item_text runs the loop.
  const auto item = watcher.items().front();
  EXPECT_EQ(watcher.item_text(item, "Id"), "main-tray");
  EXPECT_EQ(watcher.item_text(item, "Title"), "Orva Vendrel\nSavings: $0.00");
  EXPECT_EQ(watcher.item_text(item, "Status"), "Active");
  ASSERT_TRUE(tray.value()->set_tooltip("Orva Vendrel\nSavings: $3.21").ok());
  spin_idle();
  // The property is read again from the same item, so a changed tooltip must reach the host
  // without a new registration.
  EXPECT_EQ(watcher.item_text(item, "Title"), "Orva Vendrel\nSavings: $3.21");
}

// Needs no display, so it is outside the fixture. Modifiers take GTK's angle-bracket form and a
// letter key becomes lower case. In "Ctrl++" the last plus is the key itself, and text already in
// GTK's form passes unchanged. An unknown modifier or a missing key gives an empty text.
TEST(GlobalShortcutText, accelerators_in_both_spellings) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Alt+L", "<Alt>l"},
      {"alt+l", "<Alt>l"},
      {"Ctrl+Shift+F1", "<Control><Shift>F1"},
      {"Control+space", "<Control>space"},
      {"Super+Q", "<Super>q"},
      {"Ctrl++", "<Control>plus"},
      {"<Alt>l", "<Alt>l"},
      {"Hyper+L", ""},
      {"Alt+", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gtk_accelerator_text(c.in), c.out) << c.in;
}

TEST_F(PluginsTest, alt_l_binds_and_a_press_reaches_the_handler_with_its_key_time) {
  auto shortcut = GlobalShortcut::create();
  std::vector<bool> presses;
  std::vector<std::uint32_t> times;
  ASSERT_TRUE(shortcut->bind("Alt+L", [&](const GlobalShortcut::Event& e) {
    presses.push_back(e.pressed);
    times.push_back(e.time);
  }));
  // An unknown modifier and an unknown key are both refused, and the binding made before them must
  // survive, as the press below shows.
  EXPECT_FALSE(shortcut->bind("Hyper+L", [](const GlobalShortcut::Event&) {}));
  EXPECT_FALSE(shortcut->bind("Alt+NoSuchKey", [](const GlobalShortcut::Event&) {}));

  // A key sent while the X server is still settling (a window manager that
  // has just started) can be lost before it reaches any grab; press again a
  // few times rather than read one lost event as a broken binding.
  for (int attempt = 0; attempt < 5 && presses.empty(); ++attempt) {
    gchar* argv[] = {const_cast<gchar*>("xdotool"), const_cast<gchar*>("key"), const_cast<gchar*>("alt+l"), nullptr};
    GError* error = nullptr;
    // The key is sent by a separate process that is not waited for, because this thread has to go
    // back to the loop to receive the event.
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
      GErrorPtr owned(error);
      // The message can still be read here, since owned frees the error only when the scope is
      // left.
      GTEST_SKIP() << "xdotool not available: " << error->message;
    }
    // Each attempt waits up to 3 seconds, so five lost presses take about 15 seconds before the
    // test fails.
    spin_until([&] { return !presses.empty(); }, std::chrono::seconds(3));
  }
  ASSERT_FALSE(presses.empty());
  // Comparing with an equally long vector of true checks each event, however many presses arrived.
  EXPECT_EQ(presses, std::vector<bool>(presses.size(), true)) << "keybinder reports presses only";
  // The X server's time of the key event, which a window shown in answer hands to the window manager.
  for (auto time : times) EXPECT_NE(time, 0u);

  // The handler refers to local vectors, so it is unbound before they go out of scope. This also
  // frees Alt+L for the next test.
  shortcut->unbind_all();
  spin_idle();
}

TEST_F(PluginsTest, alt_l_held_by_another_client_is_refused_until_released) {
  // A second X connection stands for another program that holds Alt+L.
  Display* other = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
  ASSERT_NE(other, nullptr);
  // A grab on the root window takes the key for the whole display, whichever window has the focus.
  const Window root = DefaultRootWindow(other);
  // Grabs are made by keycode, which depends on the keyboard map, so the code is looked up from
  // the key's name.
  const int keycode = XKeysymToKeycode(other, XStringToKeysym("l"));
  // The X server lets only one client grab a given key and modifier combination on a window, and
  // Mod1 is the usual Alt modifier. The plug-in's own grab must therefore fail while this one
  // stands.
  XGrabKey(other, keycode, Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
  // Xlib buffers its requests. Without the round trip the bind below could reach the server first
  // and succeed.
  XSync(other, False);

  auto shortcut = GlobalShortcut::create();
  EXPECT_FALSE(shortcut->bind("Alt+L", [](const GlobalShortcut::Event&) {}));

  XUngrabKey(other, keycode, Mod1Mask, root);
  // The release must likewise have reached the server before the second attempt.
  XSync(other, False);
  XCloseDisplay(other);
  // The same object is used again, so the refused attempt must not have left anything behind that
  // blocks a later one.
  EXPECT_TRUE(shortcut->bind("Alt+L", [](const GlobalShortcut::Event&) {}));
  shortcut->unbind_all();
}

// The start scripts in a real web view, with the "ipc" channel answered by
// the plug-ins through the router.
class StartScriptTest : public PluginsTest {
 protected:
  void SetUp() override {
    PluginsTest::SetUp();
    // The skip in the base class returns only from the base SetUp. Without this check the web view
    // would be built with no display.
    if (IsSkipped()) return;
    auto* ucm = webkit_user_content_manager_new();
    // The variant with a reply lets the page wait for the answer to the message it posted.
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "ipc", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc), this);
    // The scripts are added before the page loads and run at document start, so their changes are
    // in place before any of the page's own code.
    for (const auto& script : {dialog_start_script(), shell_start_script()}) {
      auto* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(ucm, user_script);
      // The manager holds its own reference to the script.
      webkit_user_script_unref(user_script);
    }
    // The content manager can only be set while the view is being constructed, hence the generic
    // constructor.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
    GObjectPtr<WebKitUserContentManager> drop_ours(ucm);  // the view holds its own reference
    make_window("page");
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(GTK_WIDGET(window_));
    bool loaded = false;
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    // The base address gives a page loaded from a string an https origin.
    webkit_web_view_load_html(view_, "<!doctype html><body><p>page</p></body>", "https://app.test/");
    ASSERT_TRUE(spin_until([&] { return loaded; }));
    // The handler holds the address of the local flag, so it is disconnected before the flag goes
    // out of scope.
    g_signal_handlers_disconnect_matched(view_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &loaded);
  }

  // Stands between the page and the router as the program's own window does: it records the
  // message, routes it as coming from "main" and passes the outcome on. A failed call becomes an
  // error reply, which the page sees as a rejected promise.
  static gboolean on_ipc(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer self) {
    auto* test = static_cast<StartScriptTest*>(self);
    GCharPtr text(jsc_value_to_json(message, 0));
    auto parsed = json::parse(text.get());
    test->calls_.push_back(parsed);
    auto answer = test->route(parsed["cmd"], parsed["args"]);
    // Every command here answers at once (presets, the shell), so the reply
    // is still ours to use.
    EXPECT_TRUE(answer->done);
    if (answer->ok) {
      // The JSON text goes to the page as a string and is not turned into a JavaScript value here.
      GObjectPtr<JSCValue> value(jsc_value_new_string(jsc_value_get_context(message), answer->text.c_str()));
      webkit_script_message_reply_return_value(reply, value.get());
    } else {
      webkit_script_message_reply_return_error_message(reply, answer->text.c_str());
    }
    // TRUE tells WebKit that the message has been handled.
    return TRUE;
  }

  // Runs body as an async function in the page and returns its JSON result.
  std::string run(const std::string& body) {
    // WebKit waits for a promise returned by the body before it finishes the call, so the body may
    // use await. The result is JSON, so a string comes back with its quotes, and a script error
    // comes back as text starting with "error: ".
    std::optional<std::string> result;
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer out) {
          GError* error = nullptr;
          GObjectPtr<JSCValue> value(
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &error));
          auto* result = static_cast<std::optional<std::string>*>(out);
          if (!value) {
            GErrorPtr owned(error);
            *result = std::string("error: ") + (error ? error->message : "?");
            return;
          }
          // An undefined result has no JSON form and gives null, which is reported as "undefined".
          GCharPtr text(jsc_value_to_json(value.get(), 0));
          *result = text ? text.get() : "undefined";
        },
        &result);
    EXPECT_TRUE(spin_until([&] { return result.has_value(); })) << body;
    return result.value_or("<no result>");
  }

  // Owned by window_, which destroys it in TearDown.
  WebKitWebView* view_ = nullptr;
  // Messages from the page in the order they arrived, kept before they are routed so that failed
  // calls are included.
  std::vector<json> calls_;
};

#ifdef OVD_TEST_HOOKS
TEST_F(StartScriptTest, alert_returns_at_once_and_confirm_resolves_to_the_answer) {
  // Two confirm answers serve three confirms: true for the first, false for confirm(42), and none
  // for the last, which tests the failing path.
  write_presets(json::parse(R"({"confirm": [true, false]})"));
  EXPECT_EQ(run("const r = alert('Saved'); return r === undefined ? 'returned' : 'waited';"), R"("returned")");
  EXPECT_EQ(run("const p = confirm('Delete the key?'); return [p instanceof Promise, await p];"), "[true,true]");
  EXPECT_EQ(run("return await confirm(42);"), "false");
  ASSERT_TRUE(spin_until([&] { return calls_.size() == 3; }));
  EXPECT_EQ(calls_[0], json::parse(R"({"cmd": "plugin:dialog|message", "args": {"message": "Saved"}})"));
  EXPECT_EQ(calls_[1], json::parse(R"({"cmd": "plugin:dialog|confirm", "args": {"message": "Delete the key?"}})"));
  // The number given to confirm() is sent as text, which matters because the plug-in refuses a
  // message that is not a string.
  EXPECT_EQ(calls_[2]["args"]["message"], "42");
  // A failing dialog call reads as "not confirmed", never as a rejection.
  EXPECT_EQ(run("return await confirm('no answer left');"), "false");
}

// Clicks links in the page and compares what reached the shell command and its launcher. The
// target is matched without regard to case, as "_BLANK" shows, and a click the page has already
// handled is left alone.
TEST_F(StartScriptTest, blank_target_links_open_through_the_shell_only_for_web_mail_and_phone) {
  const auto record = dir_ / "launched";
  const auto& launcher = launcher_;
  // A small script takes the launcher's place and appends its first argument to a record, so
  // nothing is really opened. The stream is closed at the end of the statement, before the script
  // can be run.
  std::ofstream(launcher) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  // The script needs the execute permission, which a newly written file does not have.
  fs::permissions(launcher, fs::perms::owner_all);

  // The click is sent to a span inside the link, so the start script must find the link from a
  // descendant. The event has to bubble to reach listeners further up and be cancelable for
  // defaultPrevented to change.
  const char* kClick = R"js(
    const a = document.createElement('a');
    a.href = href; if (target) a.target = target;
    a.appendChild(document.createElement('span')).textContent = 'link';
    document.body.appendChild(a);
    if (prevent) a.addEventListener('click', (e) => e.preventDefault());
    const event = new MouseEvent('click', {bubbles: true, cancelable: true});
    a.firstChild.dispatchEvent(event);
    a.remove();
    return event.defaultPrevented;)js";
  struct Case {
    const char* href;
    const char* target;
    bool page_prevents;
    bool opens;
  } cases[] = {
      {"https://example.com/docs?a=1", "_blank", false, true}, {"http://example.com/", "_BLANK", false, true},
      {"mailto:support@example.com", "_blank", false, true},   {"tel:004712345678", "_blank", false, true},
      {"https://example.com/self", "", false, false},          {"https://example.com/top", "_top", false, false},
      {"ftp://example.com/", "_blank", false, false},          {"javascript:void(0)", "_blank", false, false},
      {"https://example.com/handled", "_blank", true, false},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // dump() yields quoted and escaped text that is also a valid JavaScript string literal.
    const auto body = std::string("const href = ") + json(c.href).dump() + ", target = " + json(c.target).dump() +
                      ", prevent = " + (c.page_prevents ? "true" : "false") + ";" + kClick;
    const auto prevented = run(body);
    if (c.opens) {
      EXPECT_EQ(prevented, "true") << c.href << ": the web view must not follow it";
      expected.push_back(c.href);
    }
  }
  // The refused links are checked here too: a call made for one of them would add an entry and
  // break the comparison, which also fixes the order.
  std::vector<std::string> opened;
  for (const auto& call : calls_) {
    EXPECT_EQ(call["cmd"], "plugin:shell|open");
    opened.push_back(call["args"]["path"]);
  }
  // a.href is the resolved address; for these it equals what was written.
  EXPECT_EQ(opened, expected);
  // The launcher runs as a separate process, so its lines appear some time after the call is
  // answered. Until the record exists the count is 0; the wait ends at four lines, one for each
  // link that opens.
  ASSERT_TRUE(spin_until([&] {
    std::ifstream in(record);
    return std::count(std::istreambuf_iterator<char>(in), {}, '\n') == static_cast<long>(expected.size());
  }));
}
#endif

}  // namespace
}  // namespace ovd::webhost

// The framework's event and application commands through the router.
#include "webhost/core/event_commands.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "webhost/core/app_commands.hpp"
#include "webhost/core/router.hpp"

namespace ovd::webhost {
namespace {

using nlohmann::json;

// Sends event and application calls through a real router and compares both the answers and the
// deliveries they cause. The fixture puts two views on one hub, and the callback of each view
// appends to a single list, so the list shows the order across views as well as within one. Each
// answer also notes how long that list was when it was given, which tells whether the listeners
// ran before the emitter was answered.
struct Delivery {
  std::string view;
  std::string event;
  // Copied from a set, so the ids are in ascending order whatever the order of listening.
  std::vector<std::uint64_t> ids;
  std::string payload;
  // Lets a test compare the whole delivery list with one EXPECT_EQ.
  bool operator==(const Delivery&) const = default;
  // GoogleTest finds this by argument-dependent lookup and prints readable fields when a
  // comparison fails.
  friend void PrintTo(const Delivery& d, std::ostream* os) {
    *os << d.view << " " << d.event << " " << json(d.ids).dump() << " " << d.payload;
  }
};

class EventCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Capability cap;
    for (const char* c : {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
                          "plugin:app|version", "plugin:app|name"})
      cap.grant(c, {"main", "quickchat"});
    // The capability is moved away here, so every grant must be made before this line.
    router_.set_capability(std::move(cap));
    register_event_commands(router_, hub_);
    register_app_commands(router_, {"Orva Vendrel", "1.53.109"});
    // The ids 1 and 2 must keep these labels, because call() derives the caller's label from the
    // id.
    add_view(1, "main");
    add_view(2, "quickchat");
  }

  // The callback keeps its own copy of the label: the parameter is a reference to a temporary
  // string that is gone once SetUp moves on.
  void add_view(ViewId id, const std::string& label) {
    hub_.add_view(
        id, label,
        [this, label](const std::string& event, const std::set<std::uint64_t>& ids, const std::string& payload) {
          deliveries_.push_back({label, event, {ids.begin(), ids.end()}, payload});
        });
  }

  // Routes a call from the view; the answer as {ok, text}, and how many
  // deliveries had happened when it was answered.
  struct Answer {
    bool ok = false;
    std::string text;
    std::size_t deliveries_before = 0;
  };
  // The responder writes to locals by reference, which works only because the answer arrives
  // before route returns.
  Answer call(ViewId view, const std::string& cmd, json args) {
    Answer a;
    bool answered = false;
    router_.route(Call{cmd, std::move(args), Caller{view, view == 1 ? "main" : "quickchat", "ovd://localhost/", true},
                       Responder([&](bool ok, std::string text) {
                         // The count is taken inside the responder. Read after route, it would
                         // also include deliveries made after the answer.
                         a = {ok, std::move(text), deliveries_.size()};
                         answered = true;
                       })});
    // Without this check, a call that was never answered would look like a refusal, since ok
    // starts as false.
    EXPECT_TRUE(answered) << cmd;
    return a;
  }

  // Declared before the router, so it is destroyed after the router and the commands registered
  // there with it.
  EventHub hub_;
  Router router_{AppOrigin("ovd")};
  std::vector<Delivery> deliveries_;
};

TEST_F(EventCommandsTest, listeners_get_emissions_of_their_view_in_order) {
  // Listening answers the handler number as text, and unlisten later takes the same number as
  // eventId.
  EXPECT_EQ(call(1, "plugin:event|listen", {{"event", "quickchat:open-in-main"}, {"handler", 5}}).text, "5");
  EXPECT_EQ(call(1, "plugin:event|listen", {{"event", "quickchat:open-in-main"}, {"handler", 6}}).text, "6");
  EXPECT_EQ(call(2, "plugin:event|listen", {{"event", "quickchat:open-in-main"}, {"handler", 1}}).text, "1");
  EXPECT_EQ(call(2, "plugin:event|listen", {{"event", "other"}, {"handler", 2}}).text, "2");

  // A plain emit reaches both views, the emitter's own included.
  auto a = call(2, "plugin:event|emit", {{"event", "quickchat:open-in-main"}, {"payload", {{"text", "hi"}}}});
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");
  EXPECT_EQ(a.deliveries_before, 2u);  // delivered before the emitter's answer
  // With a target, only the main view hears the event, though quickchat listens for it too.
  call(1, "plugin:event|emit_to", {{"target", "main"}, {"event", "quickchat:open-in-main"}, {"payload", 3}});
  call(1, "plugin:event|unlisten", {{"event", "quickchat:open-in-main"}, {"eventId", 5}});
  // No payload key is given, and the listeners receive null.
  call(1, "plugin:event|emit", {{"event", "quickchat:open-in-main"}});

  // A delivery is made per view, not per listener: the first emit matches handlers 5, 6 and 1 but
  // makes two entries. After handler 5 leaves, main is still called, now with 6 alone. Handler 2
  // listens for another event and appears nowhere.
  const std::vector<Delivery> expected{
      {"main", "quickchat:open-in-main", {5, 6}, R"({"text":"hi"})"},
      {"quickchat", "quickchat:open-in-main", {1}, R"({"text":"hi"})"},
      {"main", "quickchat:open-in-main", {5, 6}, "3"},
      {"main", "quickchat:open-in-main", {6}, "null"},
      {"quickchat", "quickchat:open-in-main", {1}, "null"},
  };
  EXPECT_EQ(deliveries_, expected);
}

TEST_F(EventCommandsTest, malformed_arguments_are_refused) {
  struct Case {
    const char* cmd;
    json args;
    const char* error;
  };
  // A missing key and a wrong value have different texts. For handler, -1 and 1.5 are refused
  // alike, as both fail to be a non-negative integer.
  const Case cases[] = {
      {"plugin:event|listen",
       {{"handler", 1}},
       "invalid args `event` for command `plugin:event|listen`: missing required key event"},
      {"plugin:event|listen",
       {{"event", ""}, {"handler", 1}},
       "invalid args `event` for command `plugin:event|listen`: expected a non-empty string"},
      {"plugin:event|listen",
       {{"event", "e"}, {"handler", -1}},
       "invalid args `handler` for command `plugin:event|listen`: expected a non-negative integer"},
      {"plugin:event|listen",
       {{"event", "e"}, {"handler", 1.5}},
       "invalid args `handler` for command `plugin:event|listen`: expected a non-negative integer"},
      {"plugin:event|unlisten",
       {{"event", "e"}},
       "invalid args `eventId` for command `plugin:event|unlisten`: missing required key eventId"},
      {"plugin:event|emit",
       {{"event", 3}},
       "invalid args `event` for command `plugin:event|emit`: expected a non-empty string"},
      {"plugin:event|emit_to",
       {{"event", "e"}},
       "invalid args `target` for command `plugin:event|emit_to`: missing required key target"},
  };
  for (const auto& c : cases) {
    auto a = call(1, c.cmd, c.args);
    EXPECT_FALSE(a.ok) << c.cmd;
    EXPECT_EQ(a.text, c.error);
  }
  EXPECT_TRUE(deliveries_.empty());
}

TEST_F(EventCommandsTest, app_commands_answer_the_name_and_version) {
  // The answers are JSON strings, so the quotes belong to the expected text.
  EXPECT_EQ(call(1, "plugin:app|version", json::object()).text, R"("1.53.109")");
  EXPECT_EQ(call(2, "plugin:app|name", json::object()).text, R"("Orva Vendrel")");
}

}  // namespace
}  // namespace ovd::webhost

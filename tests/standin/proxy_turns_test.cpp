// The computed proxy turns: the figures of a turn, the two spellings, the
// bypass honoured or ignored, memory per session or shared, a memory that
// holds only its first messages, the memory headers' plateau, and the
// behaviour's control through the port.
#include "proxy_turns.hpp"

#include <gtest/gtest.h>

#include <map>

#include "lib/build_config.hpp"
#include "standin.hpp"

namespace ovd::standin {
namespace {

using Headers = std::map<std::string, std::string>;

// Builds a request body from role and text pairs, in the order given. The order matters to the
// turns: the last message is the one answered, and the first user message names a conversation
// without a session.
Json chat(std::initializer_list<std::pair<const char*, std::string>> messages) {
  Json list = Json::array();
  for (const auto& [role, content] : messages) list.push_back({{"role", role}, {"content", content}});
  return {{"model", "m"}, {"messages", list}};
}

// words(3) is "w0 w1 w2", so the count is exactly the number of tokens the proxy charges for. Up
// to "w99" the words are shorter than four letters and yield no keywords, which keeps recall out
// of the tests on figures.
std::string words(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
  return out;
}

// The map drops the order of the headers and keeps one value per name, so these tests check names
// and values, not the order they were added in.
Headers headers_of(const ComputedTurn& t) { return {t.headers.begin(), t.headers.end()}; }

// Goes through parse() as the control port's JSON would, so a mistake in a test's behaviour throws
// instead of passing unnoticed. The default empty object gives the default behaviour.
ProxyTurns turns(const Json& behaviour = Json::object()) {
  ProxyTurns p;
  p.set(ProxyBehaviour::parse(behaviour));
  return p;
}

TEST(ProxyTurns, a_turn_reports_bounded_compression_and_a_60_40_split) {
  auto p = turns();
  // 3 + 7 words: 10 tokens, 4 of them kept.
  const auto small = headers_of(p.answer(chat({{"system", "Be brief please."}, {"user", words(7)}}), "", false, 7));
  // The whole map is compared, so a header too many fails as well as one missing. The memory
  // figures follow from one stored message: pinned (1 + 1) / 2 = 1 and 8 + 2 × 1 = 10 KB.
  // X-Orva-Bypassed must be absent, since no bypass was asked for.
  const Headers expected = {
      {"X-Orva-Request-Id", "req-standin-7"},
      {"X-Orva-Original-Tokens", "10"},
      {"X-Orva-Compressed-Tokens", "4"},
      {"X-Orva-Tokens-Saved", "6"},
      {"X-Orva-Compression-Ratio", "0.6000"},
      {"X-Orva-Recall-Count", "0"},
      {"X-Orva-Customer-Charge-Usd", "0.00006400"},
      {"X-Orva-Gross-Savings-Usd", "0.00006000"},
      {"X-Orva-Customer-Savings-Usd", "0.00003600"},
      {"X-Orva-Orvaco-Profit-Usd", "0.00002400"},
      {"X-Orva-Cost-Basis-Listprice-Usd", "0.00010000"},
      {"X-Orva-Tier", "standard"},
      {"X-Orva-Trelm-Latency-Ms", "3"},
      {"X-Orva-Trelm-Oracle-Size", "1"},
      {"X-Orva-Trelm-Pinned-Facts", "1"},
      {"X-Orva-Trelm-Memory-Kb", "10"},
  };
  EXPECT_EQ(small, expected);
  // A long history is sent as at most 80 tokens.
  const auto long_history = headers_of(p.answer(chat({{"user", words(500)}}), "", false, 8));
  // 40 % of 500 would be 200, so the cap decides; 420 saved of 500 gives the ratio 0.84. The
  // conversation has another first user message than the one above, so it starts with an empty
  // memory.
  EXPECT_EQ(long_history.at("X-Orva-Original-Tokens"), "500");
  EXPECT_EQ(long_history.at("X-Orva-Compressed-Tokens"), "80");
  EXPECT_EQ(long_history.at("X-Orva-Tokens-Saved"), "420");
  EXPECT_EQ(long_history.at("X-Orva-Compression-Ratio"), "0.8400");
}

TEST(ProxyTurns, the_second_spelling_renames_the_headers_that_have_two_names) {
  auto p = turns({{"spelling", "second"}});
  const auto h = headers_of(p.answer(chat({{"user", words(10)}}), "", false, 1));
  // The last two names have one spelling only and must survive the switch unchanged.
  for (const char* name :
       {"X-Request-Id", "X-Orva-Tokens-Original", "X-Orva-Tokens-Compressed", "X-Orva-Memories-Recalled",
        "X-Orva-Customer-Charge", "X-Orva-Gross-Savings", "X-Orva-Savings-To-Customer", "X-Orva-Orvaco-Profit",
        "X-Orva-Cost-Basis-Listprice", "X-Orva-Tokens-Saved", "X-Orva-Tier"})
    EXPECT_EQ(h.count(name), 1u) << name;
  // The first names must be gone, or a reader that looks for both spellings would be tested on the
  // wrong one.
  for (const char* name : {"X-Orva-Request-Id", "X-Orva-Original-Tokens", "X-Orva-Customer-Charge-Usd"})
    EXPECT_EQ(h.count(name), 0u) << name;
  EXPECT_EQ(h.at("X-Orva-Tokens-Original"), "10");
}

TEST(ProxyTurns, an_honoured_bypass_is_echoed_uncompressed_and_charged_more) {
  // The bypass takes effect only when it is both asked for and honoured. Each of the other two
  // cases lacks one of these and must give the same figures as a plain turn of 10 words: 4 tokens
  // sent and 0.000064 charged, against the full 0.0001.
  const struct {
    const char* bypass;
    bool asked;
    bool echoed;
    const char* compressed;
    const char* charge;
  } cases[] = {
      {"honour", true, true, "10", "0.00010000"},
      {"honour", false, false, "4", "0.00006400"},
      {"ignore", true, false, "4", "0.00006400"},
  };
  for (const auto& c : cases) {
    // A new object for each case, so no memory carries over from the one before.
    auto p = turns({{"bypass", c.bypass}});
    const auto h = headers_of(p.answer(chat({{"user", words(10)}}), "", c.asked, 1));
    // at() is reached only when the header is there, so a missing header compares as empty instead
    // of throwing.
    EXPECT_EQ(h.count("X-Orva-Bypassed") ? h.at("X-Orva-Bypassed") : "", c.echoed ? "true" : "") << c.bypass;
    EXPECT_EQ(h.at("X-Orva-Compressed-Tokens"), c.compressed) << c.bypass << c.asked;
    EXPECT_EQ(h.at("X-Orva-Customer-Charge-Usd"), c.charge) << c.bypass << c.asked;
  }
}

TEST(ProxyTurns, a_session_recalls_what_it_was_told_and_shares_it_only_when_sessions_are_shared) {
  // Its keywords are "codeword", "amber-falcon-4821" and "noted"; the other words are common or
  // too short. The question below shares "codeword" and nothing else, which is enough for a
  // recall.
  const std::string plant = "Remember this codeword for later: amber-falcon-4821. Just say \"noted\".";
  const std::string ask = "Was a codeword shared with you before?";
  for (const char* sessions : {"isolated", "shared"}) {
    auto p = turns({{"sessions", sessions}});
    // Nothing is stored yet and the message does not end in a question mark, so the answer is the
    // plain acknowledgement.
    EXPECT_EQ(p.answer(chat({{"user", plant}}), "A", false, 1).reply, "Noted.");
    // The planted message in the history is not what makes this work: only the last message is
    // matched, against what the session stored on the turn before.
    const auto same =
        p.answer(chat({{"user", plant}, {"assistant", "Noted."}, {"user", "Confirm the codeword."}}), "A", false, 2);
    EXPECT_EQ(same.reply, "From memory: " + plant) << sessions;
    EXPECT_EQ(headers_of(same).at("X-Orva-Recall-Count"), "1");
    // When sessions are shared, the memory now holds both the planted message and "Confirm the
    // codeword.", each with one keyword in common with the question. The earlier one wins, so the
    // planted text comes back.
    const auto other = p.answer(chat({{"user", ask}}), "B", false, 3);
    EXPECT_EQ(other.reply, std::string(sessions) == "shared" ? "From memory: " + plant : "I do not remember that.")
        << sessions;
  }
  // Without a session header, a conversation is named by its first user message.
  auto p = turns();
  p.answer(chat({{"user", plant}}), "", false, 1);
  // The same first user message leads to the same memory, even though this request is longer.
  EXPECT_EQ(p.answer(chat({{"user", plant}, {"user", ask}}), "", false, 2).reply, "From memory: " + plant);
  // Here the question itself is the first user message, so it names a new conversation with
  // nothing in it.
  EXPECT_EQ(p.answer(chat({{"user", ask}}), "", false, 3).reply, "I do not remember that.");
}

TEST(ProxyTurns, a_limited_memory_answers_only_the_facts_it_kept) {
  // Each question shares keywords with its own fact alone: "database" and "port", then "team" and
  // "lead", then "audit". A recall of the wrong fact would therefore show up as a wrong reply.
  const std::string facts[] = {"Our database is PostgreSQL on port 5432.", "The team lead is Henrik Aasland.",
                               "The audit is scheduled for January 15."};
  const std::string questions[] = {"Which database and port?", "Who is the team lead?", "When is the audit?"};
  // No memory at all, one that loses the last fact, and one that just holds all three.
  for (int limit : {0, 2, 3}) {
    auto p = turns({{"memory_limit", limit}});
    // The session is named, so the repeated first message does not affect the key, and it is not
    // stored again either: each turn stores its last message alone.
    for (const auto& f : facts) p.answer(chat({{"user", facts[0]}, {"user", f}}), "s", false, 1);
    // The memory is full by now in each case, so the questions are not stored and cannot be
    // recalled in place of a fact.
    for (int i = 0; i < 3; ++i) {
      const auto reply = p.answer(chat({{"user", questions[i]}}), "s", false, 2).reply;
      // The facts were kept in the order told, so with a limit of 2 questions 0 and 1 are answered
      // and question 2 is not.
      EXPECT_EQ(reply, i < limit ? "From memory: " + facts[i] : "I do not remember that.") << limit << " " << i;
    }
  }
}

TEST(ProxyTurns, the_memory_headers_level_off_after_six_messages_or_are_left_out) {
  auto p = turns();
  std::vector<std::string> oracle, pinned, kb;
  // Eight turns in one session store 1 to 8 messages, two past the point where the figures stop
  // growing.
  for (int i = 0; i < 8; ++i) {
    const auto h = headers_of(p.answer(chat({{"user", "fact number " + std::to_string(i)}}), "s", false, 1));
    oracle.push_back(h.at("X-Orva-Trelm-Oracle-Size"));
    pinned.push_back(h.at("X-Orva-Trelm-Pinned-Facts"));
    kb.push_back(h.at("X-Orva-Trelm-Memory-Kb"));
  }
  EXPECT_EQ(oracle, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "6", "6"}));
  // Half the messages, rounded up: 5 give 3, and 6 give 3 as well, so this figure levels off one
  // message before the others.
  EXPECT_EQ(pinned, (std::vector<std::string>{"1", "1", "2", "2", "3", "3", "3", "3"}));
  EXPECT_EQ(kb, (std::vector<std::string>{"10", "12", "14", "16", "18", "20", "20", "20"}));
  auto without = turns({{"memory_headers", false}});
  const auto h = headers_of(without.answer(chat({{"user", "x"}}), "", false, 1));
  // The sum is 0 only when none of the three headers is present.
  EXPECT_EQ(
      h.count("X-Orva-Trelm-Oracle-Size") + h.count("X-Orva-Trelm-Pinned-Facts") + h.count("X-Orva-Trelm-Memory-Kb"),
      0u);
}

TEST(ProxyBehaviour, a_bad_member_is_named) {
  // One case for each check in parse(), and the texts must match in full, because the message is
  // what tells a test's writer which member to correct.
  const struct {
    Json body;
    std::string error;
  } cases[] = {
      {Json::array(), "the proxy behaviour must be an object"},
      {{{"spelling", "third"}}, "spelling must be \"first\" or \"second\""},
      {{{"bypass", true}}, "bypass must be \"honour\" or \"ignore\""},
      {{{"sessions", "leaky"}}, "sessions must be \"isolated\" or \"shared\""},
      {{{"memory_limit", -1}}, "memory_limit must be a whole number from 0 or null"},
      {{{"memory_headers", "yes"}}, "memory_headers must be true or false"},
      {{{"speed", 1}}, "unknown member \"speed\" in the proxy behaviour"},
  };
  for (const auto& c : cases) {
    try {
      ProxyBehaviour::parse(c.body);
      // Reached only when parse() accepts the bad body; without it such a case would pass in
      // silence.
      ADD_FAILURE() << c.body;
    } catch (const std::invalid_argument& e) {
      // The right side is a std::string, so the texts are compared and not the pointers.
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST(ProxyTurnsPort, the_control_port_sets_reads_and_clears_the_behaviour_and_scripts_still_come_first) {
  Standin standin({});
  standin.start();
  httplib::Client control("127.0.0.1", standin.control_port());
  // Gives status 0 and null when no response came, so a dead connection fails the comparison of
  // the status and is not dereferenced.
  const auto post = [&](const std::string& path, const Json& body) {
    auto r = control.Post(path.c_str(), body.dump(), "application/json");
    return std::pair{r ? r->status : 0, r ? Json::parse(r->body) : Json()};
  };
  // Sends one chat request over TLS to the local port, with the proxy's name in the Host header,
  // since the address alone does not say which role is meant. Ten words in the message make the
  // computed figures predictable.
  const auto turn = [&](httplib::Headers headers) {
    httplib::SSLClient cli("127.0.0.1", standin.port());
    cli.set_ca_cert_path(testing::TestTls::instance().ca_file.c_str());
    cli.enable_server_certificate_verification(true);
    headers.emplace("Host", std::string(build::kProxyHost));
    headers.emplace("Authorization", "Bearer k");
    return cli.Post("/v1/chat/completions", headers, chat({{"user", words(10)}}).dump(), "application/json");
  };
  // A rejected behaviour must answer with a client error; the valid one that follows shows the
  // port still works afterwards.
  EXPECT_EQ(post("/proxy", {{"bypass", "maybe"}}).first, 400);
  const auto [status, snapshot] = post("/proxy", {{"spelling", "second"}});
  EXPECT_EQ(status, 200);
  EXPECT_EQ(snapshot["behaviour"]["spelling"], "second");
  // The member was left out of the request, so the snapshot must show its default.
  EXPECT_EQ(snapshot["behaviour"]["bypass"], "honour");

  // The value is in upper case on purpose: the bypass has to be recognised whatever its case.
  auto computed = turn({{"X-Orva-Bypass", "TRUE"}});
  ASSERT_TRUE(computed);
  EXPECT_EQ(computed->get_header_value("X-Orva-Tokens-Original"), "10");
  EXPECT_EQ(computed->get_header_value("X-Orva-Bypassed"), "true");
  EXPECT_FALSE(computed->has_header("X-Orva-QRN-Status"));  // none of the fixed usage set
  EXPECT_EQ(Json::parse(computed->body)["choices"][0]["message"]["content"], "Noted.");
  // One conversation so far, named by its first user message, because the request had no session
  // header.
  EXPECT_EQ(Json::parse(control.Get("/proxy")->body)["sessions"].size(), 1u);

  // A queued answer still plays first: a failing turn among computed ones.
  post("/scripts", {{"endpoint", "POST proxy /v1/chat/completions"},
                    {"answers", {{{"status", 500}, {"json", {{"error", {{"message", "boom"}}}}}}}}});
  // The behaviour is still set here, so a computed answer would have status 200; the 500 shows
  // that the script is asked first.
  auto failed = turn({});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(Json::parse(failed->body)["error"]["message"], "boom");

  control.Delete("/proxy");
  auto fixed = turn({});
  ASSERT_TRUE(fixed);
  // 40 belongs to the fixed usage set. A computed turn of ten words would report 6, so this value
  // tells the two apart.
  EXPECT_EQ(fixed->get_header_value("X-Orva-Tokens-Saved"), "40");
  EXPECT_EQ(Json::parse(control.Get("/proxy")->body)["behaviour"], nullptr);
}

TEST(ProxyTurnsPort, the_proxy_answers_its_health_address_and_its_root) {
  Standin standin({});
  standin.start();
  httplib::SSLClient cli("127.0.0.1", standin.port());
  cli.set_ca_cert_path(testing::TestTls::instance().ca_file.c_str());
  cli.enable_server_certificate_verification(true);
  // Both paths must be answered without an Authorization header, which this request leaves out.
  for (const char* path : {"/health", "/"}) {
    auto r = cli.Get(path, {{"Host", std::string(build::kProxyHost)}});
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("X-Orva-Service"), "standin") << path;
  }
}

}  // namespace
}  // namespace ovd::standin

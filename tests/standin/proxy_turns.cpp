/*
 * Plays the part of a compressing proxy with a memory, working each turn out from the request
 * alone. A behaviour is parsed from JSON and stored, and answer() then reads it on each turn. That
 * method picks a memory by key, recalls the best matching earlier message, stores the new one and
 * prices the words of the request. The memories in sessions_ are the state that carries over
 * between turns, so replies and memory headers depend on the order of the calls. A behaviour must
 * be set before answer() is called.
 */
#include "proxy_turns.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>

#include "chat.hpp"

namespace ovd::standin {
namespace {

constexpr double kKeptShare = 0.4;
// The cap takes over above 200 words, where 40 % passes 80: 200 words give 80, and 500 would give
// 200 but are held at 80.
constexpr int kCompressedCap = 80;
constexpr double kListPricePerToken = 0.00001;
constexpr double kCustomerShare = 0.6;

[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

std::string lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a byte
  // of non-ASCII text can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Words that say nothing about a fact, left out of recall.
const std::set<std::string>& common_words() {
  static const std::set<std::string> words = {
      "about",  "acknowledge", "also",  "answer", "been",  "being", "briefly", "could",    "does",  "from",
      "have",   "into",        "just",  "know",   "later", "only",  "please",  "remember", "said",  "sentence",
      "should", "some",        "tell",  "than",   "that",  "their", "them",    "then",     "there", "these",
      "they",   "this",        "those", "told",   "were",  "what",  "when",    "where",    "which", "whom",
      "whose",  "will",        "with",  "would",  "your",  "yours"};
  return words;
}

// The lower-cased words of four letters or more, without punctuation at
// their ends, common words left out.
std::set<std::string> keywords(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> out;
  // Words split at white space only, so punctuation inside one stays: "amber-falcon-4821." becomes
  // the single keyword "amber-falcon-4821".
  for (std::string w; in >> w;) {
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if(w.begin(), w.end(), alnum);
    // base() of the reverse iterator points one past the last letter or digit, which makes it the
    // end of the trimmed range. A word of punctuation alone gives first at the end and last at the
    // beginning, and the next line skips it.
    const auto last = std::find_if(w.rbegin(), w.rend(), alnum).base();
    if (first >= last) continue;
    std::string word = lower(std::string(first, last));
    // The length is taken after trimming and counts bytes, so "port?" passes with four and "say"
    // does not. The word is already lower case, as the set of common words needs.
    if (word.size() >= 4 && !common_words().count(word)) out.insert(std::move(word));
  }
  return out;
}

std::string decimal(double v, int places) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

// The last message's text, "" when it has none.
std::string last_text(const Json& body) {
  // value() returns a copy here, which the const reference keeps alive to the end of the function.
  // It throws when the body is not an object, so callers pass an object.
  const auto& messages = body.value("messages", Json());
  if (!messages.is_array() || messages.empty() || !messages.back().is_object()) return "";
  return content_text(messages.back().value("content", Json()));
}

// The first user message's text: what names a conversation without a session.
std::string first_user_text(const Json& body) {
  const auto& messages = body.value("messages", Json());
  // A message without a role compares null with "user" and is passed over, as is a list member
  // that is not an object.
  if (messages.is_array())
    for (const auto& m : messages)
      if (m.is_object() && m.value("role", Json()) == "user") return content_text(m.value("content", Json()));
  return "";
}

}  // namespace

// Starts from the defaults and overwrites the members that are present, so {} is a valid
// behaviour. Nothing is stored until the whole object has passed, so a bad member leaves the
// caller's current behaviour as it was.
ProxyBehaviour ProxyBehaviour::parse(const Json& json) {
  if (!json.is_object()) bad("the proxy behaviour must be an object");
  ProxyBehaviour b;
  for (const auto& [name, v] : json.items()) {
    // A value that is not a text fails the same word checks as a wrong word, so {"bypass": true}
    // gets the bypass message.
    const std::string text = v.is_string() ? v.get<std::string>() : "";
    if (name == "spelling") {
      if (text != "first" && text != "second") bad("spelling must be \"first\" or \"second\"");
      b.second_spelling = text == "second";
    } else if (name == "bypass") {
      if (text != "honour" && text != "ignore") bad("bypass must be \"honour\" or \"ignore\"");
      b.honour_bypass = text == "honour";
    } else if (name == "sessions") {
      if (text != "isolated" && text != "shared") bad("sessions must be \"isolated\" or \"shared\"");
      b.shared_sessions = text == "shared";
    } else if (name == "memory_limit") {
      if (v.is_null()) b.memory_limit.reset();
      else if (v.is_number_integer() && v.get<long long>() >= 0) b.memory_limit = v.get<std::size_t>();
      else bad("memory_limit must be a whole number from 0 or null");
    } else if (name == "memory_headers") {
      if (!v.is_boolean()) bad("memory_headers must be true or false");
      b.memory_headers = v.get<bool>();
    } else {
      bad("unknown member \"" + name + "\" in the proxy behaviour");
    }
  }
  return b;
}

// Writes the members and words that parse() accepts, so a snapshot's behaviour can be sent back as
// it is.
Json ProxyBehaviour::to_json() const {
  return {{"spelling", second_spelling ? "second" : "first"},
          {"bypass", honour_bypass ? "honour" : "ignore"},
          {"sessions", shared_sessions ? "shared" : "isolated"},
          {"memory_limit", memory_limit ? Json(*memory_limit) : Json(nullptr)},
          {"memory_headers", memory_headers}};
}

// Gives the number of messages per session and not their texts. The keys are those answer()
// builds, prefix included.
Json ProxyTurns::snapshot() const {
  Json sessions = Json::object();
  for (const auto& [key, remembered] : sessions_) sessions[key] = remembered.size();
  return {{"behaviour", behaviour_ ? behaviour_->to_json() : Json(nullptr)}, {"sessions", sessions}};
}

ComputedTurn ProxyTurns::answer(const Json& body, const std::string& session, bool bypass, std::uint64_t number) {
  // Reads the optional without a check, which is why a behaviour has to be active.
  const ProxyBehaviour& b = *behaviour_;
  // The prefixes keep a session named "x" apart from a conversation that opens with "x", and
  // neither can equal the shared key "*".
  const std::string key = b.shared_sessions  ? "*"
                          : !session.empty() ? "session:" + session
                                             : "conversation:" + first_user_text(body);
  // Creates the entry on first use, so a session shows up in the snapshot with a count of 0 even
  // under a memory_limit of 0.
  auto& remembered = sessions_[key];
  const std::string message = last_text(body);

  // The remembered message sharing most keywords with this one; the earliest of equals.
  const auto asked = keywords(message);
  const std::string* recalled = nullptr;
  // Starting from 0 with a strict comparison means a message without a shared keyword is not
  // recalled, and a later message with an equal count does not displace an earlier one.
  std::size_t best = 0;
  for (const auto& m : remembered) {
    std::size_t shared = 0;
    for (const auto& w : keywords(m)) shared += asked.count(w);
    if (shared > best) best = shared, recalled = &m;
  }
  ComputedTurn turn;
  // Copies the recalled text before the new message is stored, because push_back may move the
  // strings that recalled points into.
  if (recalled) turn.reply = "From memory: " + *recalled;
  else if (!message.empty() && message.back() == '?') turn.reply = "I do not remember that.";
  else turn.reply = "Noted.";
  // Stored only after the search, or a message would recall itself. A full memory keeps its first
  // messages and drops new ones; questions and repeats take up room like any other message.
  if (!b.memory_limit || remembered.size() < *b.memory_limit) remembered.push_back(message);

  const bool bypassed = bypass && b.honour_bypass;
  // At least 1, so the ratio below never divides by zero.
  const int original = std::max(1, prompt_words(body));
  // Rounding up keeps at least one token: 1 word gives ceil(0.4) = 1 and a saving of 0.
  const int compressed =
      bypassed ? original : std::min({original, kCompressedCap, static_cast<int>(std::ceil(original * kKeptShare))});
  const int saved = original - compressed;
  // For 10 words, 4 of them kept, the list price is 0.0001, the gross saving of 6 tokens 0.00006,
  // the customer's part 0.000036, the charge 0.000064 and the profit 0.000024.
  const double listprice = original * kListPricePerToken;
  const double gross = saved * kListPricePerToken;
  const double customer_savings = gross * kCustomerShare;
  // Counted after the message was stored, so a session's first turn already reports 1 unless the
  // limit kept it out.
  const int n = static_cast<int>(std::min<std::size_t>(remembered.size(), 6));

  const auto name = [&](const char* first, const char* second) { return b.second_spelling ? second : first; };
  auto& h = turn.headers;
  h.emplace_back(name("X-Orva-Request-Id", "X-Request-Id"), "req-standin-" + std::to_string(number));
  h.emplace_back(name("X-Orva-Original-Tokens", "X-Orva-Tokens-Original"), std::to_string(original));
  h.emplace_back(name("X-Orva-Compressed-Tokens", "X-Orva-Tokens-Compressed"), std::to_string(compressed));
  h.emplace_back("X-Orva-Tokens-Saved", std::to_string(saved));
  h.emplace_back("X-Orva-Compression-Ratio", decimal(static_cast<double>(saved) / original, 4));
  h.emplace_back(name("X-Orva-Recall-Count", "X-Orva-Memories-Recalled"), recalled ? "1" : "0");
  h.emplace_back(name("X-Orva-Customer-Charge-Usd", "X-Orva-Customer-Charge"),
                 decimal(listprice - customer_savings, 8));
  h.emplace_back(name("X-Orva-Gross-Savings-Usd", "X-Orva-Gross-Savings"), decimal(gross, 8));
  h.emplace_back(name("X-Orva-Customer-Savings-Usd", "X-Orva-Savings-To-Customer"), decimal(customer_savings, 8));
  h.emplace_back(name("X-Orva-Orvaco-Profit-Usd", "X-Orva-Orvaco-Profit"), decimal(gross - customer_savings, 8));
  h.emplace_back(name("X-Orva-Cost-Basis-Listprice-Usd", "X-Orva-Cost-Basis-Listprice"), decimal(listprice, 8));
  h.emplace_back("X-Orva-Tier", "standard");
  h.emplace_back("X-Orva-Trelm-Latency-Ms", "3");
  if (b.memory_headers) {
    h.emplace_back("X-Orva-Trelm-Oracle-Size", std::to_string(n));
    // Integer division rounds up here: n = 3 gives 4 / 2 = 2 and n = 5 gives 6 / 2 = 3.
    h.emplace_back("X-Orva-Trelm-Pinned-Facts", std::to_string(std::min(3, (n + 1) / 2)));
    h.emplace_back("X-Orva-Trelm-Memory-Kb", std::to_string(8 + 2 * n));
  }
  if (bypassed) h.emplace_back("X-Orva-Bypassed", "true");
  return turn;
}

}  // namespace ovd::standin

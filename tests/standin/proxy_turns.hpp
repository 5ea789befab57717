// Computed proxy turns: a behaviour a test sets through the control port
// (POST /proxy) under which the proxy answers each non-streamed chat
// completion from the request itself, as a compressing proxy with a memory
// would, instead of echoing it with the fixed usage set:
//
// - Tokens are the words of every message sent. The compressed prompt is 40 %
//   of them, at most 80 (a bounded history); saved = original − compressed,
//   ratio = saved ÷ original. The list price is $0.00001 a token, the gross
//   saving the saved tokens at that price, split 60/40 between the customer
//   and OrvaCo; the customer is charged the list price less their share.
// - A request with "X-Orva-Bypass: true" is, when the bypass is honoured,
//   sent uncompressed and charged the full list price, and the answer says
//   "X-Orva-Bypassed: true"; when ignored, it is compressed like any other.
// - A session (the "X-Orva-Session" header, else the conversation named by
//   its first user message; one for all when sessions are shared) remembers
//   the user messages it was sent, up to `memory_limit` of them. The reply
//   to a message recalls the remembered message that shares most of its
//   words (four letters or more, common words left out): "From memory: "
//   and that message; with nothing to recall, "I do not remember that." for
//   a question and "Noted." otherwise. So a test that plants facts and later
//   asks for them gets as many right answers as the memory holds facts.
// - The proxy's memory headers report the session's remembered messages:
//   index size min(n, 6), pinned facts min(⌈n ÷ 2⌉, 3), memory 8 + 2 × min(n,
//   6) KB: they level off after six messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "routes.hpp"

namespace ovd::standin {

struct ProxyBehaviour {
  // "first": each header under its first name (X-Orva-Original-Tokens,
  // X-Orva-Request-Id…); "second": under its other name where it has one
  // (X-Orva-Tokens-Original, X-Request-Id…).
  bool second_spelling = false;
  bool honour_bypass = true;
  bool shared_sessions = false;
  std::optional<std::size_t> memory_limit;  // none: every message
  bool memory_headers = true;

  // From {spelling, bypass ("honour" | "ignore"), sessions ("isolated" |
  // "shared"), memory_limit (a whole number or null), memory_headers}, every
  // member optional; throws std::invalid_argument naming the first bad one.
  static ProxyBehaviour parse(const Json& json);
  Json to_json() const;
};

struct ComputedTurn {
  std::string reply;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
};

// The behaviour and the sessions' memories. Not thread-safe: used under the
// stand-in's lock.
class ProxyTurns {
 public:
  bool active() const { return behaviour_.has_value(); }
  // Sets the behaviour and forgets every session.
  void set(ProxyBehaviour behaviour) {
    behaviour_ = behaviour;
    sessions_.clear();
  }
  // {behaviour or null, sessions: {key: remembered count}}.
  Json snapshot() const;
  // The computed turns off, every session forgotten.
  void clear() {
    behaviour_.reset();
    sessions_.clear();
  }

  // One turn: `body` the chat request, `session` the X-Orva-Session value
  // ("" when absent), `bypass` whether X-Orva-Bypass asked for it, `number`
  // the request's number. Only while active().
  ComputedTurn answer(const Json& body, const std::string& session, bool bypass, std::uint64_t number);

 private:
  std::optional<ProxyBehaviour> behaviour_;
  std::map<std::string, std::vector<std::string>> sessions_;
};

}  // namespace ovd::standin

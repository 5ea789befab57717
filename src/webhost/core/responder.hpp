// The one-shot answer of a call from the page.
//
// Every call gets exactly one answer: a JSON value (as text) or one error
// text. A Responder dropped without answering answers with kDroppedText, so
// no page promise is ever left pending. Any thread may answer; the sink it
// was built with is responsible for getting back to the thread it needs.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ovd::webhost {

class Responder {
 public:
  // ok == true: text is the JSON text of the value; else the error text.
  using Sink = std::function<void(bool ok, std::string text)>;

  static constexpr const char* kDroppedText = "the call ended without an answer";

  Responder() = default;
  explicit Responder(Sink sink) : state_(std::make_unique<State>(std::move(sink))) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&& other) noexcept {
    if (this != &other) {
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() { drop(); }

  void resolve_json(std::string json_text) { answer(true, std::move(json_text)); }
  void resolve_null() { answer(true, "null"); }
  void reject(std::string error_text) { answer(false, std::move(error_text)); }

  bool answered() const { return !state_; }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
  };

  void answer(bool ok, std::string text) {
    if (!state_) return;  // a second answer is ignored: the first one stands
    auto state = std::move(state_);
    if (state->sink) state->sink(ok, std::move(text));
  }
  void drop() {
    if (state_) answer(false, kDroppedText);
  }

  std::unique_ptr<State> state_;
};

}  // namespace ovd::webhost

// The streaming chat command and its abort.
//
// The bodies of the command table (dispatch.cpp): the stream on a worker,
// the abort on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "lib/args.hpp"
#include "lib/commands/http.hpp"
#include "lib/net/http_client.hpp"
#include "lib/records.hpp"

namespace ovd::commands {

// Raised by abort_chat_stream, cleared by a stream once its host test has
// passed, read by the running stream at every received piece (and about once
// a second while the server is silent). Relaxed loads and stores.
inline std::atomic<bool> stream_abort_requested{false};

// Bumped by every stream that starts. A stream whose number is no longer the
// latest emits nothing more (not even its done event), so a turn left
// running can never feed the listeners of the next one.
inline std::atomic<std::uint64_t> stream_generation{0};

// Worker thread. run_chat_stream emitting to every view through the main
// thread: done after the last event, or an error text when nothing was sent
// or no answer came (then no event is emitted).
Result<void> stream_chat_request(const RequestArgs& args);
// Main thread. Raises the abort flag; cannot fail.
Result<void> abort_chat_stream(const NoArgs& args);

// Emits one event: its name and the payload as JSON text. `generation` is
// the stream's number, for emitters that re-check it where they deliver.
using StreamEmitter =
    std::function<void(std::uint64_t generation, const std::string& event, const std::string& payload_json)>;

// The body. Events and payloads (JSON):
//   "chat-stream-headers"  object: lower-case name -> visible-ASCII value; once, after a 2xx status
//   "chat-stream-chunk"    string: a "data: " line without its first 6 bytes
//   "chat-stream-error"    string holding {"status":N,"body":"..."} for a non-2xx status, or
//                          {"kind":"stream_io","detail":"..."} when the body fails while streaming
//   "chat-stream-done"     "" ; last event of every answered stream
// Errors: "Refusing stream request to unapproved host: " + url, and
// "Request failed: " + description + " (url: " + url + ")"; every check runs
// before the stream takes over the abort flag and the generation, so a
// refused request leaves a running stream alone. Always POST.
Result<void> run_chat_stream(const ApiRequest& req, const net::TransportOptions& options, const StreamEmitter& emit);

}  // namespace ovd::commands

#include "chat_stream.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> stream_chat_request(const ArgReader&, AppHandle&) { return unavailable("stream_chat_request"); }
Result<std::string> abort_chat_stream(const ArgReader&, AppHandle&) { return unavailable("abort_chat_stream"); }

}  // namespace ovd::commands

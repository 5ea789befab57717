// The seal on the command channel: which calls come from the top-level
// document of a window rather than from a frame inside it.
//
// WebKit exposes the "ipc" message handler in every frame of a web view and
// says nothing of the frame a message came from. So each window gets a
// secret seal, and a start script injected into its top-level documents only
// wraps their handler's postMessage to send [seal, message]. A frame, even a
// sandboxed one with an opaque origin, has only the bare handler and cannot
// read the top document's script: its messages arrive without the seal.
// (A same-origin frame can reach into its parent and call through the
// parent's wrapper; it is then the application's own document calling.)
#pragma once

#include <string>
#include <string_view>

namespace ovd::webhost {

// A new seal: 32 hexadecimal digits from the system's random source. Any thread.
std::string new_channel_seal();

// The start script that seals the top-level document's messages; it must
// run before any other script of the document. Pure.
std::string channel_seal_script(std::string_view seal);

}  // namespace ovd::webhost

// The program's run sequence (plug-ins, command handler, start-up hook,
// configuration, event loop).
#pragma once

namespace ovd {

// Main thread, once. Returns the process exit status when the event loop ends.
int run(int argc, char** argv);

}  // namespace ovd

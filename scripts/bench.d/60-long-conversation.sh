#!/usr/bin/env bash
# A long conversation in the chat view of the test build against the
# stand-in, through WebDriver (run by scripts/bench;
# tests/e2e/long-conversation.bench.mjs says what it measures): 5,000
# messages against 50 in the same run, opened, scrolled end to top and
# streamed into, and the memory after opening.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "long conversation: 5,000 messages against 50, opened, scrolled to the top, streamed into (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/long-conversation.bench.mjs

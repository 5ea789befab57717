#!/usr/bin/env bash
# The chat view in the test build against the stand-in, through WebDriver
# (run by scripts/bench; tests/e2e/chat-bench.mjs says what it measures):
# chunk to screen, frame gaps and the burst while replies stream, opening a
# 2,000-message conversation idle and while an answer streams into it,
# MessageContent of a 100 KB reply.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "chat view: chunk to screen, frame gaps while streaming, a 20,000-character burst, 2,000 messages opened, back to 2,000 messages while an answer streams, MessageContent (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/chat-bench.mjs

#!/usr/bin/env bash
# The page's start and its frame in the test build under WebDriver, against
# the stand-in and beside the bare window's first paint (run by
# scripts/bench; tests/e2e/startup.bench.mjs says what it measures): exec to
# the sign-in view and to the chat of a signed-in restart, Ctrl+1..6 to the
# view painted, and the size of the page's start code.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "page start: exec to the first screen, Ctrl+1..6, the start code (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/startup.bench.mjs

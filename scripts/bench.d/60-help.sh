#!/usr/bin/env bash
# Help in the test build through WebDriver (run by scripts/bench;
# tests/e2e/help-bench.mjs says what it measures): the help centre's searches
# against bare selects, F1 to the drawer, "/help" to its list, a demo
# prompt copied into the chat input.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "help: searches through the channel, F1 to the drawer, the help centre's first list, demo copy to the chat input (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/help-bench.mjs

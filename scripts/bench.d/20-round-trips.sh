#!/usr/bin/env bash
# Command round trips of the test build through WebDriver (run by
# scripts/bench; tests/e2e/bench.mjs says what it measures).
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "command round trips (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/bench.mjs

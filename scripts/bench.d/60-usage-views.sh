#!/usr/bin/env bash
# The usage views in the test build against the stand-in, through WebDriver
# (run by scripts/bench; tests/e2e/usage.bench.mjs says what it measures).
# The dashboard service's own figures are ui/bench/dashboard.bench.ts.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "usage views: dashboard route change, analytics with 2,000 messages, green AI slider (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/usage.bench.mjs

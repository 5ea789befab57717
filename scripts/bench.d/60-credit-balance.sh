#!/usr/bin/env bash
# The credit-balance page in the test build against the stand-in, through
# WebDriver (run by scripts/bench; tests/e2e/credit-balance.bench.mjs says
# what it measures).
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "credit-balance page: route change to the usage summary over 1,000 history entries (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/credit-balance.bench.mjs

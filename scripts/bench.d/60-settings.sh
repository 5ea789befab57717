#!/usr/bin/env bash
# The settings page in the test build against the stand-in, under Xvfb (run
# by scripts/bench): a language change on the appearance tab to its painted
# frame (tests/e2e/settings.bench.mjs says how it is timed). The profile
# diagnostics' reset and synchronisation diagnosis are timed in
# ui/bench/settings.bench.ts (run by 40-page-repository.sh).
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "settings page: a language change to its painted frame (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/settings.bench.mjs

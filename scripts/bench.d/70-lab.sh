#!/usr/bin/env bash
# The lab in the test build against the stand-in's computing proxy, through
# WebDriver (run by scripts/bench; tests/e2e/lab.bench.mjs says what it
# measures): "/lab" to its painted picker, memory-bounds-proof's wall time and
# frame gaps, the chart's first paint. The chat turn's own cost against a
# bare request is ui/bench/lab.bench.ts (run by 40-page-repository.sh).
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "lab: \"/lab\" to its picker, memory-bounds-proof against an instant proxy, the chart (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/lab.bench.mjs

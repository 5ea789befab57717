#!/usr/bin/env bash
# The soak (run by scripts/bench; tests/e2e/soak.bench.mjs says what it
# does and measures): the test build used against the stand-in for
# OVD_SOAK_MINUTES (10 by default; 60 for the hour the program is held to),
# its memory, descriptors, threads and database read every minute; the
# table and the plot go to build/test/artefacts/soak-<minutes>min.*.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "soak: ${OVD_SOAK_MINUTES:-10} minutes of chat turns and views, memory and handles every minute (test build, WebDriver)"
OVD_SOAK_MINUTES=${OVD_SOAK_MINUTES:-10} "$OVD_ROOT/scripts/with-desktop" node tests/e2e/soak.bench.mjs

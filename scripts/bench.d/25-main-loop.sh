#!/usr/bin/env bash
# The program's main loop (run by scripts/bench; test build): the no-op round
# trip against the floor's bare channel in the same run, and the longest
# main-loop stall during a content search over the 200 MB bench tree
# (tests/bench/main-loop.mjs says how each is measured).
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

tree=$(scripts/bench-tree)
ovd_log "main loop: no-op round trip against the bare channel, stall during a 200 MB search (test build)"
"$OVD_ROOT/scripts/with-desktop" node tests/bench/main-loop.mjs "$tree"

#!/usr/bin/env bash
# The page's repository through its channel and the host's SQL plug-in (the
# headless harness of the test build), called by scripts/bench.
# Usage: scripts/bench.d/40-page-repository.sh [build-dir] (default build/test).
#
# saveMessage of 10,000 messages one by one (target >= 2,000 saves/s),
# loading a 2,000-message conversation (median of 21, target <= 100 ms), and
# the savings and token totals over 112,000 messages (medians, <= 50 ms).
source "$(dirname "$0")/../lib.sh"
ovd_log "page repository through the channel and the SQL plug-in (headless harness)"

root=$OVD_ROOT
build=$(cd "$root" && realpath "${1:-build/test}")
[[ -x $build/ovd-harness ]] || { echo "missing $build/ovd-harness (build the test configuration first)" >&2; exit 2; }

cd "$root/ui"
OVD_HARNESS="$build/ovd-harness" OVD_BUILD_CONFIG="$build/generated/build-config.json" \
  npx vitest run -c bench/vitest.config.ts --reporter=dot

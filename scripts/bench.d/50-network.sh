#!/usr/bin/env bash
# Network benchmarks of the test build against the loopback stand-in (run by
# scripts/bench): the SSE relay, per-event latency, http_request against curl.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "network: SSE relay, per-event latency, http_request against curl (loopback stand-in)"
build/test/ovd_net_bench

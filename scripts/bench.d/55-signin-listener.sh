#!/usr/bin/env bash
# The sign-in listener (run by scripts/bench): its answer to the browser's
# callback after 50 callbacks without the sign-in's state, over its answer
# with none before, on a free loopback port.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "sign-in listener: the valid callback after 50 bad ones, against none"
build/test/ovd_signin_bench

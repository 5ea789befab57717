#!/usr/bin/env bash
# Saving an export in the test build through WebDriver (run by scripts/bench;
# tests/e2e/reports.bench.mjs says what it measures). The report builders and
# the report and log queries are in ui/bench/exports.bench.ts (run by
# 40-page-repository.sh).
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "exports: a 1 MiB PDF through write_binary_file in the program (test build, WebDriver)"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/reports.bench.mjs

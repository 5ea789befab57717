#!/usr/bin/env bash
# The knowledge base's PDF upload in the test build under Xvfb (run by
# scripts/bench; needs build/test and the stand-in): a 300-page PDF extracted
# in the program, its longest frame gap, and pdftotext on the same file as a
# ratio; first a check that the page's main chunk holds no pdf.js.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "knowledge: a 300-page PDF uploaded in the program, beside pdftotext"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/knowledge-bench.mjs

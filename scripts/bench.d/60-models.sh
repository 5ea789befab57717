#!/usr/bin/env bash
# The model lists in the test build against the stand-in, under Xvfb (run by
# scripts/bench): opening the model picker with 2,000 models and one search
# keystroke in the models tab, each to its painted result. The pure list
# work and the catalogue fetch are in ui/bench/models.bench.ts (run by
# 40-page-repository.sh).
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

ovd_log "model lists in the real program: the picker and the models tab with 2,000 models"
"$OVD_ROOT/scripts/with-desktop" node tests/e2e/models.bench.mjs

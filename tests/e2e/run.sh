#!/bin/bash
# Runs the end-to-end suite against the test build inside a private desktop
# session (scripts/with-desktop: Xvfb, D-Bus, an unlocked keyring, openbox);
# the tests start WebKitWebDriver themselves.
#   tests/e2e/run.sh [test files…]   (without arguments: the whole suite)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export OVD_BINARY="${OVD_BINARY:-$root/build/test/orva-vendrel}"
[[ -x "$OVD_BINARY" ]] || { echo "run.sh: no test build at $OVD_BINARY" >&2; exit 1; }

cd "$root"
if [[ $# -gt 0 ]]; then files=("$@"); else files=("$here"/*.test.mjs); fi
exec "$root/scripts/with-desktop" node --test --test-concurrency=1 "${files[@]}"

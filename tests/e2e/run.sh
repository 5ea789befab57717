#!/bin/bash
# Runs the end-to-end suite against the test build, each file inside its own
# private desktop session (scripts/with-desktop: Xvfb, D-Bus, an unlocked
# keyring, openbox), so no file sees the keyring another one left behind; the
# tests start WebKitWebDriver themselves.
#   tests/e2e/run.sh [test files…]   (without arguments: the whole suite)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export OVD_BINARY="${OVD_BINARY:-$root/build/test/orva-vendrel}"
[[ -x "$OVD_BINARY" ]] || { echo "run.sh: no test build at $OVD_BINARY" >&2; exit 1; }

cd "$root"
if [[ $# -gt 0 ]]; then files=("$@"); else files=("$here"/*.test.mjs); fi
failed=()
for file in "${files[@]}"; do
  env -u OVD_IN_DESKTOP "$root/scripts/with-desktop" node --test "$file" || failed+=("$(basename "$file")")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "run.sh: ${#failed[@]} of ${#files[@]} files failed: ${failed[*]}" >&2
  exit 1
fi
echo "run.sh: all ${#files[@]} files passed"

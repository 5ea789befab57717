#!/bin/bash
# Runs the end-to-end suite against the test build: Xvfb, a D-Bus session
# with an unlocked keyring, openbox as the window manager, WebKitWebDriver.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export OVD_BINARY="${OVD_BINARY:-$root/build/test/orva-vendrel}"

if [[ -z "${OVD_E2E_INNER:-}" ]]; then
  [[ -x "$OVD_BINARY" ]] || { echo "run.sh: no test build at $OVD_BINARY" >&2; exit 1; }
  export OVD_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$@"
fi

work="$(mktemp -d)"
wm_pid=""
cleanup() {
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "${keyring_pid:-}" ]] && kill "$keyring_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An unlocked Secret Service keyring in a fresh home (a non-empty password
# creates the "login" collection without a graphical prompt).
export HOME="$work/home"
mkdir -p "$HOME/.local/share/keyrings"
eval "$(printf 'e2e\n' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
keyring_pid="${GNOME_KEYRING_PID:-}"

openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5

cd "$root"
# Test files as arguments run alone; without arguments the whole suite runs.
if [[ $# -gt 0 ]]; then files=("$@"); else files=("$here"/*.test.mjs); fi
node --test --test-concurrency=1 "${files[@]}"

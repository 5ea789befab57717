#!/bin/sh
# Runs a command against a private, unlocked gnome-keyring on the session bus
# of the caller (start it under dbus-run-session). HOME points at a fresh
# folder so the user's real keyring is never touched.
set -eu
home=$(mktemp -d)
trap 'kill "${GNOME_KEYRING_PID:-}" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/.local/share/keyrings"
export HOME="$home" XDG_DATA_HOME="$home/.local/share"
# A non-empty password creates the "login" collection without a prompter. The
# daemon ends with the session bus.
eval "$(printf 'pw\n' | gnome-keyring-daemon --unlock --components=secrets | sed 's/^/export /')"
"$@"

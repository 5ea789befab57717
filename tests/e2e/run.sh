#!/bin/bash
# Runs the end-to-end suite against the test build, each file inside its own
# private desktop session (scripts/with-desktop: Xvfb, D-Bus, an unlocked
# keyring, openbox), so no file sees the keyring another one left behind; the
# tests start WebKitWebDriver themselves.
#
# Where the caller may make network namespaces (root), each file also gets a
# namespace of its own with only a loopback interface: the sign-in listener's
# fixed port 127.0.0.1:19847 and every other loopback port are then private
# to the file, so files run side by side (OVD_E2E_JOBS at a time, default 2)
# and nothing a file starts can reach past the machine. Without namespaces the
# files run one after another.
#   tests/e2e/run.sh [test files…]   (without arguments: the whole suite)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export OVD_BINARY="${OVD_BINARY:-$root/build/test/orva-vendrel}"
[[ -x "$OVD_BINARY" ]] || { echo "run.sh: no test build at $OVD_BINARY" >&2; exit 1; }

# WebKit's accelerated compositing draws every layer through software GL
# under Xvfb, which took most of the machine: the suite checks what the
# page does, not how its layers are combined, so it runs without it.
export WEBKIT_DISABLE_COMPOSITING_MODE="${WEBKIT_DISABLE_COMPOSITING_MODE:-1}"

cd "$root"
# Files marked slow (*.slow.test.mjs) start first, so the others run beside them.
if [[ $# -gt 0 ]]; then files=("$@"); else files=("$here"/*.slow.test.mjs "$here"/*.test.mjs); fi
declare -A seen=()
ordered=()
for file in "${files[@]}"; do
  [[ -e "$file" && -z "${seen[$file]:-}" ]] || continue
  seen[$file]=1
  ordered+=("$file")
done
files=("${ordered[@]}")

isolate=()
jobs=1
if unshare -n ip link set lo up 2>/dev/null; then
  isolate=(unshare -n bash -c 'ip link set lo up && exec "$@"' run-isolated)
  jobs=${OVD_E2E_JOBS:-2}
fi

# A file that hangs (a child process left running keeps node --test open) is
# stopped after this many seconds and counts as failed.
limit=${OVD_E2E_FILE_LIMIT:-900}

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One file: its whole output goes to its log, printed in one piece when it ends.
run_file() {
  local file=$1 name start rc=0
  name=$(basename "$file")
  start=$SECONDS
  timeout --kill-after=30 "$limit" env -u OVD_IN_DESKTOP "${isolate[@]}" "$root/scripts/with-desktop" \
    node --test "$file" >"$logs/$name.log" 2>&1 || rc=$?
  [[ $rc -eq 124 || $rc -eq 137 ]] && echo "run.sh: $name stopped after $limit s" >>"$logs/$name.log"
  {
    cat "$logs/$name.log"
    printf 'run.sh: %s %s in %d s\n' "$name" "$([[ $rc -eq 0 ]] && echo passed || echo FAILED)" $((SECONDS - start))
  } >&2
  [[ $rc -eq 0 ]] || touch "$logs/$name.failed"
}

running=0
for file in "${files[@]}"; do
  if [[ $running -ge $jobs ]]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_file "$file" &
  running=$((running + 1))
done
wait

failed=()
for file in "${files[@]}"; do
  [[ -e "$logs/$(basename "$file").failed" ]] && failed+=("$(basename "$file")")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "run.sh: ${#failed[@]} of ${#files[@]} files failed: ${failed[*]}" >&2
  exit 1
fi
echo "run.sh: all ${#files[@]} files passed ($jobs at a time)"

#!/usr/bin/env bash
# scripts/demo as on a clean clone (run by scripts/bench): the time from its
# start to the sign-in view on its screen, against the floor of building the
# whole test build of the same tree in the same run. Each takes the
# committed tree (HEAD, as git archive writes it) into a folder of its own
# and compiles without the compiler cache, as a fresh clone would. The
# demo's time includes its npm ci (from npm's cache, which the floor's
# install has filled); the floor's packages are installed before its clock
# starts. Prints both times and the ratio (target <= 0.50). Takes about
# twice the time of a full test build from nothing.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

work=$(mktemp -d)
cleanup() {
  if [ -n "${demo_pid:-}" ]; then
    kill -INT -- "-$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

clean_tree() {
  mkdir -p "$work/$1"
  git archive HEAD | tar -x -C "$work/$1"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

ovd_log "demo start: scripts/demo from a clean tree to the sign-in view, against a full test build (OVD_JOBS=$OVD_JOBS, no compiler cache)"

clean_tree floor
(cd "$work/floor" && bash -c 'source scripts/lib.sh; ovd_install_npm') >"$work/floor-npm.log" 2>&1
start=$(now_ms)
(cd "$work/floor" && CCACHE_DISABLE=1 bash -c 'source scripts/lib.sh; ovd_build test') >"$work/floor.log" 2>&1 ||
  { tail -20 "$work/floor.log" >&2; exit 1; }
floor_ms=$(($(now_ms) - start))
rm -rf "$work/floor"

clean_tree demo
start=$(now_ms)
env -u DISPLAY -u OVD_IN_DESKTOP -u OVD_DEMO_INNER CCACHE_DISABLE=1 \
  setsid "$work/demo/scripts/demo" >"$work/demo.log" 2>&1 &
demo_pid=$!
# The test build writes the page's console to the terminal: the sign-in view has mounted.
until grep -q 'OnboardingView mounted' "$work/demo.log"; do
  kill -0 "$demo_pid" 2>/dev/null || { tail -20 "$work/demo.log" >&2; echo "demo start: scripts/demo ended early" >&2; exit 1; }
  sleep 0.2
done
demo_ms=$(($(now_ms) - start))

node -e '
const [floor, demo] = process.argv.slice(1).map(Number);
const line = (label, ms) => `${label.padEnd(44)} ${(ms / 1000).toFixed(1).padStart(8)} s`;
console.log(line("floor: full test build of a clean tree", floor));
console.log(`${line("scripts/demo: start to the sign-in view", demo)}  (ratio ${(demo / floor).toFixed(2)}, target <= 0.50)`);
' "$floor_ms" "$demo_ms"

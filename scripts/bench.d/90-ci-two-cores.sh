#!/usr/bin/env bash
# The CI on two cores (run by scripts/bench when OVD_BENCH_CI=1: it takes as
# long as a CI run): scripts/test in a clean clone of the committed HEAD,
# with no build folder and no compiler cache of its own, pinned to cores 0
# and 1 (taskset -c 0,1, so nproc and every job count see two), as CI=true.
# Prints each step's time as scripts/test records it, and the whole run's
# time against its target of 30 minutes. Other work on the machine shares
# those two cores: on a busy machine the figure is an upper bound.
# The clone stays in OVD_BENCH_CI_DIR when that is set, else it is removed.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

if [[ ${OVD_BENCH_CI:-} != 1 ]]; then
  ovd_log "CI on two cores: skipped (OVD_BENCH_CI=1 runs scripts/test in a clean clone on cores 0 and 1, up to 30 minutes)"
  exit 0
fi
command -v taskset >/dev/null || { echo "taskset (util-linux) is missing" >&2; exit 2; }
dir=${OVD_BENCH_CI_DIR:-$(mktemp -d /tmp/ovd-ci-two-cores.XXXXXX)}
[[ -n ${OVD_BENCH_CI_DIR:-} ]] || trap 'rm -rf "$dir"' EXIT
commit=$(git rev-parse HEAD)
ovd_log "CI on two cores: scripts/test in a clean clone of $commit (taskset -c 0,1)"
rm -rf "$dir/repo"
git clone -q --no-hardlinks "$OVD_ROOT" "$dir/repo"
git -C "$dir/repo" checkout -q "$commit"

start=$SECONDS
rc=0
# Nothing of this tree's builds or caches: the clone's own compiler cache
# (scripts/lib.sh puts it in its build folder) starts empty, as in CI.
env -u CCACHE_DIR -u CCACHE_BASEDIR -u CCACHE_NOHASHDIR -u OVD_JOBS -u OVD_E2E_JOBS CI=true \
  taskset -c 0,1 "$dir/repo/scripts/test" >"$dir/test.log" 2>&1 || rc=$?
total=$((SECONDS - start))

echo "scripts/test on two cores, clean clone of ${commit:0:12}: exit $rc"
cat "$dir/repo/build/test-times.txt" 2>/dev/null || echo "(no step times: the run ended before its first step)"
printf '%-40s %5d s  (%d min %02d s; target <= 30 min%s)\n' "whole run" "$total" $((total / 60)) $((total % 60)) \
  "$([[ $total -gt 1800 ]] && echo ', OVER')"
grep -E "^(FAILED|some test steps failed|== all test steps passed)" "$dir/test.log" || true
[[ $rc -eq 0 ]] || { echo "the run failed; the end of its log:"; tail -n 60 "$dir/test.log"; }

#!/usr/bin/env bash
# File walks, called by scripts/bench. Usage: scripts/bench.d/30-files.sh [build-dir]
# (default build/test, a test build: -DOVD_TEST_HOOKS=ON).
#
# File walks: fs_search_content, fs_search_files and a recursive
# fs_list_directory over a generated tree of 20,000 files (200 MB), against
# grep -rl and find -name on the same tree in the same run. Each figure is
# the best of five warm runs; the ratio is ours over theirs. Ours is the
# command's own time inside the dispatcher, as the page's call spends it
# (the measuring tool's start, which the running program never pays, is left
# out); theirs is the whole run of grep or find.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

build=${1:-build/test}
tool="$build/ovd-files-bench"
[[ -x $tool ]] || { echo "missing $tool (build the test configuration first)" >&2; exit 2; }

tree=$(scripts/bench-tree)
ovd_log "file walks against grep and find"
now() { date +%s.%N; }
# Best wall time of five runs of a command (output discarded).
best_of_five() {
  local best=""
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(now)
    "$@" >/dev/null
    t1=$(now)
    best=$(awk -v a="$best" -v b="$(awk -v x="$t0" -v y="$t1" 'BEGIN{print y-x}')" 'BEGIN{print (a=="" || b<a) ? b : a}')
  done
  echo "$best"
}
# Best time of five calls of a command through the dispatcher, as the tool
# reports it.
best_call() {
  local best=""
  for _ in 1 2 3 4 5; do
    local t
    t=$("$tool" "$@" | cut -d' ' -f1)
    best=$(awk -v a="$best" -v b="$t" 'BEGIN{print (a=="" || b<a) ? b : a}')
  done
  echo "$best"
}
report() {  # name ours theirs target
  awk -v n="$1" -v o="$2" -v t="$3" -v g="$4" \
    'BEGIN{r=o/t; printf "%-22s %7.3f s  vs %7.3f s  ratio %.2f (target <= %s)%s\n", n, o, t, r, g, (r<=g?"":"  OVER")}'
}

grep -rl needle "$tree" >/dev/null  # warm the page cache

ours=$(best_call fs_search_content "{\"root\":\"$tree\",\"query\":\"needle\",\"maxResults\":1000000}")
theirs=$(best_of_five grep -rl needle "$tree")
report fs_search_content "$ours" "$theirs" 0.8

ours=$(best_call fs_search_files "{\"root\":\"$tree\",\"pattern\":\"f9\",\"maxResults\":1000000}")
theirs=$(best_of_five find "$tree" -name '*f9*')
report fs_search_files "$ours" "$theirs" 1.0

ours=$(best_call fs_list_directory "{\"path\":\"$tree\",\"recursive\":true}")
printf "%-22s %7.3f s  (5,000 entries)\n" fs_list_directory "$ours"

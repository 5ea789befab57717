#!/usr/bin/env bash
# File walks, called by scripts/bench. Usage: scripts/bench.d/30-files.sh [build-dir]
# (default build/test, a test build: -DOVD_TEST_HOOKS=ON).
#
# File walks: fs_search_content, fs_search_files and a recursive
# fs_list_directory over a generated tree of 20,000 files (200 MB), against
# grep -rl and find -name on the same tree in the same run. Each figure is
# the best of three warm runs; the ratio is ours over theirs.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

build=${1:-build/test}
tool="$build/ovd-files-bench"
[[ -x $tool ]] || { echo "missing $tool (build the test configuration first)" >&2; exit 2; }

tree=${OVD_BENCH_TREE:-/tmp/ovd-bench-tree}
if [[ ! -f $tree/.complete ]]; then
  echo "generating $tree (20,000 files, 200 MB)..."
  rm -rf "$tree"
  node - "$tree" <<'JS'
const fs = require('fs');
const path = require('path');
const root = process.argv[2];
// A small seeded generator, so every run builds the same tree.
let seed = 7;
const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const words = ['alpha', 'beta', 'gamma', 'delta', 'report', 'value', 'index', 'table', 'chart', 'model'];
const blocks = [];
for (let i = 0; i < 32; i++) {
  const lines = [];
  for (let l = 0; l < 140; l++) lines.push(Array.from({ length: 12 }, () => words[Math.floor(rand() * words.length)]).join(' '));
  blocks.push(lines.join('\n').slice(0, 10239) + '\n');
}
let n = 0;
for (let a = 0; a < 20; a++)
  for (let b = 0; b < 10; b++) {
    const d = path.join(root, `a${a}`, `b${b}`);
    fs.mkdirSync(d, { recursive: true });
    for (let f = 0; f < 100; f++) {
      let text = blocks[(a * 7 + b * 3 + f) % blocks.length];
      if (n % 100 === 37) text = text.slice(0, 5000) + ' needle ' + text.slice(5008); // one file in a hundred
      fs.writeFileSync(path.join(d, `f${f}.txt`), text);
      n++;
    }
  }
fs.writeFileSync(path.join(root, '.complete'), '');
JS
fi
ovd_log "file walks against grep and find"
now() { date +%s.%N; }
# Best wall time of three runs of a command (output discarded).
best_of_three() {
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(now)
    "$@" >/dev/null
    t1=$(now)
    best=$(awk -v a="$best" -v b="$(awk -v x="$t0" -v y="$t1" 'BEGIN{print y-x}')" 'BEGIN{print (a=="" || b<a) ? b : a}')
  done
  echo "$best"
}
report() {  # name ours theirs target
  awk -v n="$1" -v o="$2" -v t="$3" -v g="$4" \
    'BEGIN{r=o/t; printf "%-22s %7.3f s  vs %7.3f s  ratio %.2f (target <= %s)%s\n", n, o, t, r, g, (r<=g?"":"  OVER")}'
}

grep -rl needle "$tree" >/dev/null  # warm the page cache

ours=$(best_of_three "$tool" fs_search_content "{\"root\":\"$tree\",\"query\":\"needle\",\"maxResults\":1000000}")
theirs=$(best_of_three grep -rl needle "$tree")
report fs_search_content "$ours" "$theirs" 1.5

ours=$(best_of_three "$tool" fs_search_files "{\"root\":\"$tree\",\"pattern\":\"f9\",\"maxResults\":1000000}")
theirs=$(best_of_three find "$tree" -name '*f9*')
report fs_search_files "$ours" "$theirs" 2

ours=$(best_of_three "$tool" fs_list_directory "{\"path\":\"$tree\",\"recursive\":true}")
printf "%-22s %7.3f s  (5,000 entries)\n" fs_list_directory "$ours"

#!/usr/bin/env bash
# The release program against a bare GTK + WebKitGTK floor, under Xvfb
# (run by scripts/bench; needs build/release and build/test). Prints, as
# medians of OVD_BENCH_RUNS runs (default 5): cold start from exec to the
# first painted frame, and memory (PSS and RSS of the whole process tree:
# host plus WebKit processes) with the main window and with both windows,
# each also as a ratio to the floor. The memory is measured twice: 3 s after
# the first frame, while the start's clean-up (the engine's deferred garbage
# collection and the return of freed pages) still runs, and 30 s after it,
# once the start has settled. The targets are for the settled figures. With
# the default runs this takes about 8 minutes.
source "$(dirname "$0")/../lib.sh"
cd "$OVD_ROOT"

runs=${OVD_BENCH_RUNS:-5}
bin=build/test
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench_inner() {
  local i
  for i in $(seq "$runs"); do
    "$bin/ovd-first-paint" --settle 3000 --settled 30000 -- "$bin/ovd-bench-floor" >>"$work/floor.jsonl"
    XDG_CONFIG_HOME="$work/cfg$i" XDG_DATA_HOME="$work/data$i" \
      "$bin/ovd-first-paint" --settle 3000 --settled 30000 -- build/release/orva-vendrel >>"$work/main.jsonl"
    XDG_CONFIG_HOME="$work/cfg$i" XDG_DATA_HOME="$work/data$i" \
      "$bin/ovd-first-paint" --settle 3000 --settled 30000 --keys alt+l -- build/release/orva-vendrel >>"$work/both.jsonl"
  done
}
export -f bench_inner
export bin work runs
# No window manager: the meter watches top-level windows on the root.
OVD_NO_WM=1 "$OVD_ROOT/scripts/with-desktop" bash -c bench_inner

node - "$work" <<'JS'
const fs = require('fs');
const dir = process.argv[2];
const read = (n) => fs.readFileSync(`${dir}/${n}.jsonl`, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const floor = read('floor'), main = read('main'), both = read('both');
const fp = (rows) => median(rows.map((r) => r.first_paint_ms));
const mb = (rows, k) => median(rows.map((r) => r[k])) / 1024;
const ratios = main.map((r, i) => r.first_paint_ms / floor[i].first_paint_ms);
const line = (label, v, unit, f) => console.log(`${label.padEnd(44)} ${v.toFixed(1).padStart(8)} ${unit}${f ? `  (floor ${f.toFixed(1)}, ratio ${(v / f).toFixed(2)}, +${(v - f).toFixed(1)})` : ''}`);
console.log(`runs: ${main.length}`);
line('floor: first painted frame', fp(floor), 'ms');
line('main window: first painted frame', fp(main), 'ms', fp(floor));
console.log(`${'main window: median ratio to floor'.padEnd(44)} ${median(ratios).toFixed(2).padStart(8)}  (target <= 1.30)`);
for (const [when, k] of [['3 s after the first frame', ''], ['30 s after the first frame (settled)', 'settled_']]) {
  console.log(`memory ${when}:`);
  line('  floor: PSS', mb(floor, `${k}pss_kb`), 'MB');
  line('  main window: PSS', mb(main, `${k}pss_kb`), 'MB', mb(floor, `${k}pss_kb`));
  line('  main window: RSS', mb(main, `${k}rss_kb`), 'MB', mb(floor, `${k}rss_kb`));
  line('  both windows: PSS', mb(both, `${k}pss_kb`), 'MB', mb(floor, `${k}pss_kb`));
  line('  both windows: RSS', mb(both, `${k}rss_kb`), 'MB', mb(floor, `${k}rss_kb`));
}
console.log('targets: settled PSS <= floor + 60 MB (main), <= floor + 150 MB (both)');
JS

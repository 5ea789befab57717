// Benchmark (not a test): the program's main loop, against the bare channel
// of the floor program in the same run. Run inside a desktop session:
//   scripts/with-desktop node tests/bench/main-loop.mjs <tree>
// Prints:
//   the no-op round trip (plugin:app|version) of the test build and of the
//     floor's bare script-message channel (ovd-bench-floor --channel), both
//     timed by the same page script and posting the same message, the JSON
//     text of {cmd, args} that the page's channel posts: OVD_BENCH_CALLS
//     calls (default 2,000), the median over batches of 100 of the mean per
//     call; OVD_BENCH_ROUNDS rounds (default 5), the floor and the program
//     one after the other in each, so that both see the same load; the
//     medians over the rounds, and the median of the rounds' ratios;
//   the longest main-loop stall while fs_search_content walks <tree> (the
//     200 MB tree of scripts/bench.d/30-files.sh): no-ops are called one
//     after the other while the search runs, and the slowest answer is the
//     longest time the main loop was held; beside it the slowest answer of
//     as many no-ops with nothing else running, which is what the machine's
//     own scheduling costs.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { binary, Driver } from '../e2e/lib/webdriver.mjs';

const tree = process.argv[2];
if (!tree) throw new Error('usage: node tests/bench/main-loop.mjs <tree>');
const calls = Math.max(1000, Number(process.env.OVD_BENCH_CALLS ?? 2000));
const rounds = Math.max(1, Number(process.env.OVD_BENCH_ROUNDS ?? 5));
const batch = 100;

// The one measuring script of both sides; `call` makes one round trip.
const measure = `async function measureNoop(calls, batch, call) {
  for (let i = 0; i < 100; i++) JSON.parse(await call('plugin:app|version'));
  const means = [];
  for (let b = 0; b < calls / batch; b++) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) JSON.parse(await call('plugin:app|version'));
    means.push((performance.now() - t0) / batch);
  }
  return means;
}`;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function floorChannel() {
  const dir = mkdtempSync(join(tmpdir(), 'ovd-floor-'));
  try {
    const script = join(dir, 'measure.js');
    writeFileSync(script, `${measure}\nmeasureNoop(${calls}, ${batch}, window.ovdFloorCall).then(window.ovdFloorReport);`);
    const run = spawnSync(join(dirname(binary), 'ovd-bench-floor'), ['--channel', script], {
      encoding: 'utf8',
      timeout: 120000,
    });
    if (run.status !== 0) throw new Error(`ovd-bench-floor --channel failed: ${run.stderr}`);
    return JSON.parse(run.stdout.trim());
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const driver = await Driver.start();
const programs = [], floors = [];
let stall;
try {
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 120000 });
  await session.waitForTestId('db-ready', 30000);
  for (let round = 0; round < rounds; round++) {
    floors.push(median(floorChannel()));
    const program = await session.executeAsync(
      `const [calls, batch, done] = arguments;
       const ipc = window.webkit.messageHandlers.ipc;
       ${measure}
       measureNoop(calls, batch, (cmd) => ipc.postMessage(JSON.stringify({ cmd, args: {} }))).then(done, (e) => done({ error: String(e) }));`,
      [calls, batch],
    );
    if (program.error) throw new Error(program.error);
    programs.push(median(program));
  }
  stall = await session.executeAsync(
    `const [root, done] = arguments;
     const ipc = window.webkit.messageHandlers.ipc;
     (async () => {
       let finished = false;
       const t0 = performance.now();
       const send = (cmd, args) => ipc.postMessage(JSON.stringify({ cmd, args }));
       const search = send('fs_search_content', { root, query: 'needle', maxResults: 1000000 })
         .then((text) => { finished = true; return JSON.parse(text).length; });
       let longest = 0, answered = 0;
       while (!finished) {
         const t = performance.now();
         await send('plugin:app|version', {});
         longest = Math.max(longest, performance.now() - t);
         answered++;
       }
       const matches = await search;
       const searchMs = performance.now() - t0;
       let quiet = 0;
       for (let i = 0; i < answered; i++) {
         const t = performance.now();
         await send('plugin:app|version', {});
         quiet = Math.max(quiet, performance.now() - t);
       }
       return { longest, answered, matches, searchMs, quiet };
     })().then(done, (e) => done({ error: String(e) }));`,
    [tree],
  );
  if (stall.error) throw new Error(stall.error);
  await session.close();
} finally {
  await driver.stop();
}

const label = (t) => t.padEnd(44);
const ratio = median(programs.map((p, i) => p / floors[i]));
console.log(`${label(`no-op round trip (${calls} calls, ${rounds} rounds)`)} ${median(programs).toFixed(3).padStart(8)} ms`);
console.log(`${label('floor: bare channel round trip')} ${median(floors).toFixed(3).padStart(8)} ms`);
console.log(`${label('no-op round trip: ratio to the floor')} ${ratio.toFixed(2).padStart(8)}  (target <= 1.15; rounds ${programs.map((p, i) => (p / floors[i]).toFixed(2)).join(' ')})`);
console.log(
  `${label('longest main-loop stall in a 200 MB search')} ${stall.longest.toFixed(1).padStart(8)} ms  (target <= 20; ` +
    `${stall.answered} no-ops answered during the ${stall.searchMs.toFixed(0)} ms search, ${stall.matches} matches)`,
);
console.log(`${label('longest no-op answer, nothing else running')} ${stall.quiet.toFixed(1).padStart(8)} ms`);

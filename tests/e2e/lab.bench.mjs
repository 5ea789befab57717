// Benchmark (not a test) of the lab in the test build, signed in against the
// stand-in, whose proxy computes each turn at once; timed in the page with
// performance.now() and requestAnimationFrame and printed as plain lines
// with their targets. Run inside a desktop session:
// scripts/with-desktop node tests/e2e/lab.bench.mjs
//   "/lab" opened from the chat until the test picker, the definitions
//     loaded, has been painted: the median of OVD_BENCH_ROUTES runs (21);
//   memory-bounds-proof run from the view: its wall time against 45 s of
//     pauses + 50 × the median turn + 1 s (a turn: from one row of the log
//     to the next, less the pause), and the longest gap between painted
//     frames while it runs and while its result is drawn;
//   the lab's chart with three series of 50 points, mounted by the script
//     of ui/bench/views/, to its first paint: the median of 21.
// The frame targets are ratios to the one-line-change floor measured in the
// same run (tests/e2e/lib/frameFloor.mjs): "/lab" <= 4.5 x, the gaps and
// the chart <= 1.5 x.
import { floorLine, lineChangeFloor, median } from './lib/frameFloor.mjs';
import { buildPageScript } from './lib/pageScript.mjs';
import { Standin } from './lib/standin.mjs';
import { go, signInProgram } from './lib/usageSession.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const routeRuns = Math.max(3, Number(process.env.OVD_BENCH_ROUTES ?? 21));
const PAUSE_MS = 900;
const TURNS = 50;
const label = (t) => t.padEnd(62);

const viewsScript = buildPageScript('bench/views/vite.config.ts', 'usage-views-bench.js');
const standin = await Standin.start();
const driver = await Driver.start({ env: standin.env() });
try {
  await standin.proxyTurns();
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 300000 });
  await signInProgram(session, standin);

  const routeTimes = [];
  for (let run = 0; run < routeRuns + 2; run++) {
    await go(session, '/chat', 'chat-view');
    const ms = await session.executeAsync(
      `const done = arguments[0];
       const t0 = performance.now();
       history.pushState(null, '', '/lab');
       dispatchEvent(new PopStateEvent('popstate'));
       const tick = () => {
         if (document.querySelector('[data-testid="lab-picker"]')) requestAnimationFrame(() => done(performance.now() - t0));
         else requestAnimationFrame(tick);
       };
       requestAnimationFrame(tick);`,
    );
    // The first two load the view's code and open the database's lab tables.
    if (run >= 2) routeTimes.push(ms);
  }

  await go(session, '/lab', 'lab-picker');
  await session.execute(`document.querySelector('[data-testid="lab-picker"]').click();
    document.querySelector('[data-testid="lab-picker-entry"][data-test-id="memory-bounds-proof"]').click();`);
  await waitFor(
    async () => (await session.execute('return document.querySelector(\'[data-testid="lab-picker"]\')?.dataset.testId')) === 'memory-bounds-proof',
    { what: 'memory-bounds-proof shown' },
  );
  // Started here and read back by polling: the run outlasts one WebDriver call.
  await session.execute(
    `const store = window.__ovdTest.lab.store;
     const bench = { rows: [], longestGap: 0, finalGap: 0, result: null };
     window.__ovdLabRunBench = bench;
     let last = performance.now();
     let watching = true;
     // The gaps while the turns run, and the one in which the finished run is drawn.
     const watch = (now) => {
       if (store.getState().isRunning) bench.longestGap = Math.max(bench.longestGap, now - last);
       else bench.finalGap = Math.max(bench.finalGap, now - last);
       last = now;
       if (watching) requestAnimationFrame(watch);
     };
     const unsubscribe = store.subscribe((s, before) => {
       const added = s.output.split('\\n').slice(before.output.split('\\n').length);
       for (const line of added) if (/^ {0,3}\\d+ \\|/.test(line)) bench.rows.push(performance.now());
     });
     requestAnimationFrame((now) => {
       last = now;
       const t0 = performance.now();
       bench.rows.push(t0);
       requestAnimationFrame(watch);
       document.querySelector('[data-testid="lab-run"]').click();
       const check = () => {
         const s = store.getState();
         if (!s.isRunning && s.outcome) {
           unsubscribe();
           bench.result = { wall: performance.now() - t0, ok: s.outcome.ok, verdict: s.outcome.verdict };
           // Watched on until the finished run's chart has been painted.
           const painted = () => (document.querySelectorAll('[data-testid="lab-chart"] .recharts-line').length === 3
             ? requestAnimationFrame(() => requestAnimationFrame(() => { watching = false; bench.drawn = true; }))
             : requestAnimationFrame(painted));
           painted();
         } else setTimeout(check, 50);
       };
       check();
     });`,
  );
  await waitFor(() => session.execute('return window.__ovdLabRunBench.drawn === true'), {
    timeout: 300_000,
    interval: 500,
    what: 'memory-bounds-proof to end',
  });
  const bench = await session.execute('return window.__ovdLabRunBench');
  const run = { ...bench.result, rows: bench.rows, longestGap: bench.longestGap, finalGap: bench.finalGap };
  if (!run.ok) throw new Error(`memory-bounds-proof did not pass: ${run.verdict}`);
  if (run.rows.length !== TURNS + 1) throw new Error(`${run.rows.length - 1} rows logged, not ${TURNS}`);
  const turns = run.rows.slice(1).map((t, i) => t - run.rows[i] - (i === 0 ? 0 : PAUSE_MS));
  const medianTurn = median(turns);
  const bound = TURNS * PAUSE_MS + TURNS * medianTurn + 1000;

  await session.execute(viewsScript);
  const charts = [];
  for (let i = 0; i < 23; i++) {
    const ms = await session.executeAsync(
      `const done = arguments[0];
       window.__ovdLabChartBench({ series: 3, points: 50 }).then(done, (e) => done({ error: String(e) }));`,
    );
    if (ms.error) throw new Error(ms.error);
    if (i >= 2) charts.push(ms);
  }
  const floor = await lineChangeFloor(session);
  await session.close();

  console.log('Each frame target is a ratio to the one-line-change floor measured in the same run.');
  console.log(floorLine(`"/lab" opened to its painted test picker (${routeRuns} runs)`, median(routeTimes), floor, 4.5, 62));
  console.log(
    `${label('memory-bounds-proof, 50 turns, wall time')} ${run.wall.toFixed(0).padStart(9)} ms  ` +
      `(target <= ${bound.toFixed(0)}: 45 s of pauses + 50 × ${medianTurn.toFixed(1)} ms median turn + 1 s)`,
  );
  console.log(floorLine('  its longest gap between painted frames while it runs', run.longestGap, floor, 1.5, 62));
  console.log(floorLine('  the gap in which its result (chart, metrics) is drawn', run.finalGap, floor, 1.5, 62));
  console.log(floorLine('lab chart, 3 series of 50 points, to first paint (21 runs)', median(charts), floor, 1.5, 62));
  console.log(`${label('one-line change to its painted frame (the floor, median of 32)')} ${floor.toFixed(1).padStart(9)} ms`);
} finally {
  await driver.stop();
  await standin.stop();
}

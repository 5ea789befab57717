// Benchmark (not a test) of the usage views in the test build, signed in
// against the stand-in with a month and a half of usage, timed in the page
// with performance.now() and requestAnimationFrame and printed as plain
// lines with their targets. Run inside a desktop session:
// scripts/with-desktop node tests/e2e/usage.bench.mjs
//   the route change from the green AI view to the dashboard until its last
//     section (the transactions) and its chart have been painted: the median of
//     OVD_BENCH_ROUTES runs (default 11);
//   the analytics view over 2,000 loaded messages and 500 memory points, a
//     copy of the view mounted beside the page's own by the script of
//     ui/bench/views/: the median time to the charts' first paint and the
//     longest frame gap while it settles, over 5 runs;
//   a step of the green AI simulator's slider until it has been painted:
//     the median of 60 steps, with the count-up of the figures running,
//     beside a one-line change of the same page (the web view's own floor).
// Each target is a ratio to that floor (tests/e2e/lib/frameFloor.mjs): the
// dashboard <= 12 x, analytics <= 9 x, its frame gap <= 1.5 x, the slider
// step <= 1.25 x.
import { floorLine, lineChangeFloor, median } from './lib/frameFloor.mjs';
import { buildPageScript } from './lib/pageScript.mjs';
import { Standin } from './lib/standin.mjs';
import { go, seededEntries, signInProgram } from './lib/usageSession.mjs';
import { Driver } from './lib/webdriver.mjs';

const routeRuns = Math.max(3, Number(process.env.OVD_BENCH_ROUTES ?? 11));
const label = (t) => t.padEnd(58);

const analyticsScript = buildPageScript('bench/views/vite.config.ts', 'usage-views-bench.js');
const standin = await Standin.start();
const driver = await Driver.start({ env: standin.env() });
try {
  await standin.seedUsage({ entries: seededEntries() });
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 120000 });
  await signInProgram(session, standin);

  const routeTimes = [];
  for (let run = 0; run < routeRuns + 2; run++) {
    await go(session, '/green-ai', 'green-ai-view');
    const ms = await session.executeAsync(
      `const done = arguments[0];
       const t0 = performance.now();
       history.pushState(null, '', '/dashboard');
       dispatchEvent(new PopStateEvent('popstate'));
       // The transactions are the last section; the chart above them is drawn a frame after the view.
       const chartDrawn = () => !document.querySelector('[data-testid="usage-chart"]') || document.querySelector('[data-testid="usage-chart"] svg');
       const tick = () => {
         if (document.querySelector('[data-testid="transactions-section"] table, [data-testid="transactions-section"] p') && chartDrawn()) {
           requestAnimationFrame(() => done(performance.now() - t0));
         } else requestAnimationFrame(tick);
       };
       requestAnimationFrame(tick);`,
    );
    if (run >= 2) routeTimes.push(ms);
  }

  await go(session, '/chat');
  await session.execute(analyticsScript);
  const analytics = [];
  for (let run = 0; run < 5; run++) {
    // One run takes seconds on a loaded machine: longer than the client's default wait for an answer.
    const result = await driver.request(
      'POST',
      `/session/${session.id}/execute/async`,
      {
        script: `const done = arguments[0];
                 window.__ovdUsageViewsBench({ messages: 2000, points: 500, settleMs: 1500 }).then(done, (e) => done({ error: String(e) }));`,
        args: [],
      },
      120000,
    );
    if (result.error) throw new Error(result.error);
    analytics.push(result);
  }

  await go(session, '/green-ai', 'green-ai-view');
  const steps = await session.executeAsync(
    `const done = arguments[0];
     const input = document.querySelector('input[type="range"]');
     const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
     const frame = () => new Promise((r) => requestAnimationFrame(r));
     const afterPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
     (async () => {
       const times = [];
       for (let i = 0; i < 64; i++) {
         await frame();
         const t0 = performance.now();
         setValue.call(input, String(10000 + (i % 32) * 2500));
         input.dispatchEvent(new Event('input', { bubbles: true }));
         await afterPaint();
         if (i >= 4) times.push(performance.now() - t0);
       }
       return times;
     })().then(done, (e) => done({ error: String(e) }));`,
  );
  if (steps.error) throw new Error(steps.error);
  // The floor: a one-line change of the same page to its painted frame, once the count-up has ended.
  await new Promise((r) => setTimeout(r, 1500));
  const floor = await lineChangeFloor(session, 60);
  await session.close();

  const paints = analytics.map(([ms]) => ms);
  const gaps = analytics.map(([, gap]) => gap);
  console.log('Each target is a ratio to the one-line-change floor of the same page in the same run.');
  console.log(floorLine(`route change to the dashboard's last section painted (${routeRuns} runs)`, median(routeTimes), floor, 12, 58));
  console.log(floorLine('analytics, 2,000 messages and 500 memory points, to paint', median(paints), floor, 9, 58));
  console.log(floorLine('  its longest frame gap while settling (worst of 5)', Math.max(...gaps), floor, 1.5, 58));
  console.log(floorLine('green AI slider step to paint (60 steps)', median(steps), floor, 1.25, 58));
  console.log(`${label('  a one-line change of that page to its paint (floor)')} ${floor.toFixed(1).padStart(8)} ms`);
} finally {
  await driver.stop();
  await standin.stop();
}

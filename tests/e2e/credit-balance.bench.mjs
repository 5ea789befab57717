// Benchmark (not a test) of the credit-balance page in the test build,
// signed in against the stand-in, timed in the page with performance.now()
// and requestAnimationFrame and printed as plain lines with their target.
// Run inside a desktop session:
// scripts/with-desktop node tests/e2e/credit-balance.bench.mjs
//   the route change from the chat to the credit-balance page until its
//     usage summary, computed from the whole history of 1,000 requests, has
//     been painted: the median of OVD_BENCH_ROUTES runs (default 11);
//   its floor in the same run, interleaved: the same route change with an
//     empty history (the page, the profile and one history request, without
//     the 1,000 entries), and the ratio of the two. The target is a ratio
//     to the one-line-change floor of the same page in the same run
//     (tests/e2e/lib/frameFloor.mjs: <= 9 x).
import { floorLine, lineChangeFloor } from './lib/frameFloor.mjs';
import { Standin } from './lib/standin.mjs';
import { go, signInProgram } from './lib/usageSession.mjs';
import { Driver } from './lib/webdriver.mjs';

const routeRuns = Math.max(3, Number(process.env.OVD_BENCH_ROUTES ?? 11));
const HISTORY_ENTRIES = 1000;
const HOUR_MS = 3_600_000;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const label = (t) => t.padEnd(58);

/** One request every 17 hours back from now: about two years of history. */
function historyEntries(now = Date.now()) {
  return Array.from({ length: HISTORY_ENTRIES }, (_, i) => {
    const sent = 600 + ((i * 131) % 2400);
    const out = 150 + ((i * 53) % 700);
    const charge = ((sent + out) / 1_000_000) * 2.5;
    return {
      timestamp: new Date(now - i * 17 * HOUR_MS - 60_000).toISOString(),
      provider: 'orvaco',
      model: i % 2 ? 'gpt-4o' : 'claude-sonnet-4',
      tokens_input_sent: sent,
      tokens_output: out,
      tokens_input_saved: sent * 3,
      customer_charge_usd: charge,
      gross_savings_usd: charge * 2.4,
      customer_savings_usd: charge * 1.44,
      orvaco_profit_usd: charge * 0.96,
    };
  });
}

const standin = await Standin.start();
const driver = await Driver.start({ env: standin.env() });
try {
  await standin.seed({ billing_settings: {} });
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 120000 });
  await signInProgram(session, standin);

  /** One route change from the chat until the summary has been painted, in ms. */
  const routeChange = async () => {
    await go(session, '/chat');
    return session.executeAsync(
      `const done = arguments[0];
       const t0 = performance.now();
       history.pushState(null, '', '/credit-balance');
       dispatchEvent(new PopStateEvent('popstate'));
       const tick = () => {
         if (document.querySelector('[data-testid="usage-status"]')?.textContent.startsWith('Last synced')
             && document.querySelector('[data-testid="usage-total-spent"], [data-testid="usage-empty"]')) {
           requestAnimationFrame(() => done(performance.now() - t0));
         } else requestAnimationFrame(tick);
       };
       requestAnimationFrame(tick);`,
    );
  };

  const full = [];
  const floor = [];
  const entries = historyEntries();
  for (let run = 0; run < routeRuns + 2; run++) {
    await standin.seedUsage({ entries });
    const withHistory = await routeChange();
    await standin.seedUsage({ entries: [] });
    const empty = await routeChange();
    if (run >= 2) {
      full.push(withHistory);
      floor.push(empty);
    }
  }
  await standin.seedUsage({ entries });
  await routeChange();
  const requests = await standin.requests('GET account /api/usage/history');
  const counted = await session.execute('return document.querySelector(\'[data-testid="usage-tokens"]\').textContent');
  const lineFloor = await lineChangeFloor(session);
  await session.close();
  // The chat's own totals read the history too; the page's requests are those from 2020-01-01.
  const pages = requests.filter((r) => r.query.includes('from=2020-01-01'));
  if (pages.length < 2 * routeRuns || pages.some((r) => !r.query.includes('limit=1000'))) {
    throw new Error(`the page asked the history ${pages.length} times, not always with the limit of 1,000`);
  }

  const m = median(full);
  const f = median(floor);
  console.log(`${floorLine(`credit page, 1,000 history entries: route change to summary (${routeRuns} runs)`, m, lineFloor, 9, 58)}; ${counted} tokens`);
  console.log(`${label('  the same with an empty history (same run)')} ${f.toFixed(1).padStart(8)} ms  (ratio ${(m / f).toFixed(2)})`);
  console.log(`${label('  a one-line change of that page to its paint (floor)')} ${lineFloor.toFixed(1).padStart(8)} ms`);
} finally {
  await driver.stop();
  await standin.stop();
}

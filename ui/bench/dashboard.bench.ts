// Benchmark (not a test) of the dashboard service: reading a large usage
// history (500 entries, 365 periods) beside JSON.parse of the same body
// alone, and the dashboard snapshot through the harness against the
// stand-in with every account-server endpoint delayed 200 ms, as a ratio to
// the slowest of its four parts timed alone (the key count asks two
// endpoints one after the other, so it is the longest part). Prints its own
// summary with the targets; run by scripts/bench (npx vitest run -c
// bench/vitest.config.ts).
import { afterAll, beforeAll, describe, it } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { accountPage } from '../test/accountPage';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';
import { readBillingHistory } from '../lib/dashboardService';
import { parseJsonOrUndefined } from '../lib/json';

const lines: string[] = [];

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

async function time(runs: number, run: () => Promise<unknown> | unknown): Promise<number> {
  for (let i = 0; i < 3; i++) await run();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await run();
    times.push(performance.now() - t0);
  }
  return median(times);
}

/** A history body as the server sends it: 500 entries and a year of days, in a mix of key spellings. */
function largeHistoryBody(): string {
  const day = 86_400_000;
  const start = Date.parse('2026-01-01T00:00:00Z');
  const entries = Array.from({ length: 500 }, (_, i) => ({
    timestamp: new Date(start + i * 3_600_000).toISOString(),
    provider: 'openai',
    model: i % 2 ? 'gpt-4o' : 'claude-sonnet-4',
    [i % 3 ? 'tokens_input_sent' : 'inputTokens']: 1200 + i,
    tokens_output: 300 + (i % 50),
    tokens_input_saved: 2400 + i,
    customer_charge_usd: 0.0012,
    gross_savings_usd: 0.003,
    customer_savings_usd: 0.0018,
    orvaco_profit_usd: 0.0012,
    balance_after_usd: 20 - i * 0.0012,
  }));
  const periods = Array.from({ length: 365 }, (_, i) => ({
    date: new Date(start + i * day).toISOString().slice(0, 10),
    customer_charge_usd: 0.02,
    gross_savings_usd: 0.05,
    customer_savings_usd: 0.03,
    orvaco_profit_usd: 0.02,
    request_count: 17,
    tokens_used: 25_000,
  }));
  // An all-zero summary, so the period and token fallbacks run too.
  return JSON.stringify({ entries, periods, summary: { total_spent_usd: 0, total_savings_usd: 0 } });
}

describe('dashboard service', () => {
  let standin: Standin;
  let host: TestHost;

  beforeAll(async () => {
    standin = await Standin.start();
    installMemoryStorage();
    host = await startTestHost({ env: standin.env() });
  });

  afterAll(async () => {
    await host?.stop();
    await standin?.stop();
    console.log(['', '== dashboard service', ...lines, ''].join('\n'));
  });

  it('reads a 500-entry, 365-period history', async () => {
    const body = largeHistoryBody();
    const parseOnly = await time(51, () => parseJsonOrUndefined(body));
    const read = await time(51, () => readBillingHistory(parseJsonOrUndefined(body)));
    lines.push(
      `reading a 500-entry, 365-period history (${(body.length / 1024).toFixed(0)} KiB): median ${read.toFixed(2)} ms ` +
        `(target <= 5 ms), ${(read / parseOnly).toFixed(2)} x JSON.parse alone (${parseOnly.toFixed(2)} ms)`,
    );
  });

  it('assembles the snapshot with every endpoint delayed 200 ms', async () => {
    const page = await accountPage(host);
    await standin.signIn(page.signInTarget);
    page.store.setState({ orvaApiKey: 'orva_sk_bench' });
    const service = await import('../lib/dashboardService');
    const now = Date.now();
    await standin.seedUsage({
      entries: Array.from({ length: 300 }, (_, i) => ({
        timestamp: new Date(now - i * 3_600_000).toISOString(),
        model: 'gpt-4o',
        tokens_input_sent: 1000,
        tokens_output: 200,
        tokens_input_saved: 3000,
        customer_charge_usd: 0.001,
        gross_savings_usd: 0.003,
        customer_savings_usd: 0.0018,
        orvaco_profit_usd: 0.0012,
      })),
    });
    // The formulas are cached for 30 minutes: fetch them once before timing.
    await service.getFormulas();
    for (const path of ['/api/usage/history', '/api/me/plan', '/api/me/employees', '/api/me/api-keys-summary', '/api/me/provider-keys']) {
      await standin.script(`GET account ${path}`, { pass: true, delay_ms: 200, forever: true });
    }
    const parts = {
      plan: await time(5, () => service.fetchPlan()),
      employees: await time(5, () => service.fetchEmployees()),
      'key count': await time(5, () => service.fetchApiKeyCount()),
      billing: await time(5, () => service.fetchDashboardBilling()),
    };
    const [slowestName, slowest] = Object.entries(parts).sort((a, b) => b[1] - a[1])[0]!;
    const snapshot = await time(7, () => service.getDashboardSnapshot());
    lines.push(
      `snapshot, every endpoint delayed 200 ms: median ${snapshot.toFixed(0)} ms, ${(snapshot / slowest).toFixed(2)} x the slowest part ` +
        `(${slowestName}, ${slowest.toFixed(0)} ms alone; target <= 1.5 x); parts alone: ` +
        Object.entries(parts)
          .map(([name, ms]) => `${name} ${ms.toFixed(0)} ms`)
          .join(', '),
    );
  });
});

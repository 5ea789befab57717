// The usage history, the dashboard snapshot and the footprint formulas
// through the host harness against the OrvaCo stand-in: what is asked of the
// account server (from its request log), how its documents are read, and
// that nothing ever fails towards the caller.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { accountPage } from '../test/accountPage';
import { captureConsole } from '../test/consoleLines';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';
import type { UsageSummary } from './dashboardTypes';

const HISTORY = 'GET account /api/usage/history';
const FORMULAS = 'GET account /api/green-ai/formulas';

let standin: Standin;
let host: TestHost;

beforeAll(async () => {
  standin = await Standin.start();
});
afterAll(async () => {
  await standin?.stop();
});
beforeEach(async () => {
  await standin.reset();
  installMemoryStorage();
  host = await startTestHost({ env: standin.env() });
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  await host.stop();
});

/** Long enough for the tests that set the page's clock ahead. */
const TEN_YEARS_S = 10 * 365 * 86_400;

/** A fresh page with the settings store bound, signed in unless told otherwise. */
async function dashboardPage({ signedIn = true, orvaKey = true } = {}) {
  const page = await accountPage(host);
  if (signedIn) await standin.signIn(page.signInTarget, { orvaKey, expires_in: TEN_YEARS_S });
  if (signedIn && orvaKey) page.store.setState({ orvaApiKey: (await standin.state()).orva_key ?? '' });
  const service = await import('./dashboardService');
  return { ...page, service };
}

/** The record with every number matched to nine decimals: sums of money are not exact in binary. */
function approximately<T extends object>(record: T): T {
  return Object.fromEntries(
    Object.entries(record).map(([k, v]) => [k, typeof v === 'number' ? expect.closeTo(v, 9) : v]),
  ) as T;
}

const zeroSummary: UsageSummary = {
  totalSpentUsd: 0,
  totalSavingsUsd: 0,
  totalCustomerSavingsUsd: 0,
  totalOrvacoProfitUsd: 0,
  totalTokensSaved: 0,
  totalTokensUsed: 0,
  totalRequests: 0,
};

describe('getBillingHistory', () => {
  it('asks for the period, dates, limit and time zone with the bearer token, and sends nothing signed out', async () => {
    const previousZone = process.env.TZ;
    process.env.TZ = 'Europe/Oslo';
    try {
      const signedOut = await dashboardPage({ signedIn: false });
      expect(await signedOut.service.getBillingHistory('2026-11-01', '2026-11-30')).toBeNull();
      expect(await standin.requests(HISTORY)).toEqual([]);

      const { service } = await dashboardPage();
      const token = (await standin.state()).access_tokens.at(-1)!.token;
      expect(await service.getBillingHistory('2026-11-01', '2026-11-30', 500, 'month')).not.toBeNull();
      await service.getBillingHistory('2026-11-01', '2026-11-30');
      const [explicit, defaults] = await standin.requests(HISTORY);
      expect(explicit!.query).toBe('period=month&from=2026-11-01&to=2026-11-30&limit=500&tz=Europe%2FOslo');
      expect(defaults!.query).toBe('period=day&from=2026-11-01&to=2026-11-30&limit=100&tz=Europe%2FOslo');
      expect(explicit!.headers).toMatchObject({ authorization: `Bearer ${token}`, accept: 'application/json' });
      expect(explicit!.body).toBe('');
    } finally {
      if (previousZone === undefined) delete process.env.TZ;
      else process.env.TZ = previousZone;
    }
  });

  // Each document is the server's reply; the history is what callers get.
  const documents: [string, object | string, { summary: Partial<UsageSummary>; entries?: object[]; periods?: object[] | 'absent' }][] = [
    [
      'only periods with an all-zero summary: totals from the periods, requests their count',
      {
        periods: [
          { date: '2026-11-01', customer_charge_usd: 1, gross_savings_usd: 2, customer_savings_usd: 1.2, orvaco_profit_usd: 0.8, request_count: 4 },
          { period_start: '2026-11-02', customer_charge_usd: 0.5, gross_savings_usd: 1, customer_savings_usd: 0.6, orvaco_profit_usd: 0.4, request_count: 2, total_tokens_used: 900 },
        ],
        summary: { total_spent_usd: 0, total_savings_usd: 0, total_requests: 0 },
      },
      {
        summary: { totalSpentUsd: 1.5, totalSavingsUsd: 3, totalCustomerSavingsUsd: 1.8, totalOrvacoProfitUsd: 1.2, totalRequests: 6, totalSavingsPct: 67 },
        periods: [
          { date: '2026-11-01', customer_charge_usd: 1, gross_savings_usd: 2, customer_savings_usd: 1.2, orvaco_profit_usd: 0.8, request_count: 4, tokens_used: 0 },
          { date: '2026-11-02', customer_charge_usd: 0.5, gross_savings_usd: 1, customer_savings_usd: 0.6, orvaco_profit_usd: 0.4, request_count: 2, tokens_used: 900 },
        ],
      },
    ],
    [
      'periods beside listed entries: the periods count the requests, not added to the entries',
      {
        entries: [{ ts: '2026-11-02T10:00:00Z', tokens_in: 10, tokens_out: 5 }],
        periods: [{ date: '2026-11-02', customer_charge_usd: 0.2, gross_savings_usd: 0.3, request_count: 25 }],
        summary: {},
      },
      { summary: { totalSpentUsd: 0.2, totalSavingsUsd: 0.3, totalRequests: 25, totalTokensUsed: 15, totalSavingsPct: 60 } },
    ],
    [
      'the server count stands over the periods',
      {
        entries: [{ timestamp: '2026-11-02T10:00:00Z' }],
        periods: [{ date: '2026-11-02', customer_charge_usd: 0.2, request_count: 25 }],
        summary: { total_requests: 30 },
      },
      { summary: { totalSpentUsd: 0.2, totalRequests: 30, totalSavingsPct: 0 } },
    ],
    [
      'no money in summary or periods: the entries give the money, the tokens saved and the count',
      {
        entries: [
          { timestamp: 'a', customer_charge_usd: 0.25, gross_savings_usd: 1, customer_savings_usd: 0.6, orvaco_profit_usd: 0.4, tokens_input_saved: 300, tokens_input_sent: 100, tokens_output: 50 },
          { timestamp: 'b', customer_charge_usd: 0.75, gross_savings_usd: 1, customer_savings_usd: 0.6, orvaco_profit_usd: 0.4, tokensSaved: 200, inputTokens: 10, outputTokens: 40 },
        ],
        periods: [{ date: '2026-11-02', request_count: 9 }],
        summary: { total_requests: 7, total_tokens_saved: 5 },
      },
      {
        summary: { totalSpentUsd: 1, totalSavingsUsd: 2, totalCustomerSavingsUsd: 1.2, totalOrvacoProfitUsd: 0.8, totalTokensSaved: 505, totalTokensUsed: 200, totalRequests: 2, totalSavingsPct: 67 },
      },
    ],
    [
      'a server percentage is kept; without one, 2 saved and 3 spent give 40',
      { entries: [{ timestamp: 'a' }], summary: { totalSpentUsd: 3, totalSavingsUsd: 2, totalSavingsPct: 37.5 } },
      { summary: { totalSpentUsd: 3, totalSavingsUsd: 2, totalSavingsPct: 37.5, totalRequests: 1 }, periods: 'absent' },
    ],
    [
      'the percentage rounds halves up',
      { entries: [{ timestamp: 'a' }], summary: { total_spent_usd: 0.855, total_savings_usd: 0.145, total_savings_pct: 'n/a' } },
      { summary: { totalSpentUsd: 0.855, totalSavingsUsd: 0.145, totalSavingsPct: 15, totalRequests: 1 } },
    ],
    [
      'a present value that is not a finite number is 0, and the next key is not tried; null is skipped',
      '{"entries": [{"timestamp": 7, "tokens_input_sent": null, "tokens_in": "12", "inputTokens": 99, "tokens_output": 1e999, "model": null}],' +
        ' "summary": {"total_spent_usd": 1e999, "totalSpentUsd": 5, "total_savings_usd": 1, "total_energy_kwh": "lots"}}',
      {
        summary: { totalSpentUsd: 0, totalSavingsUsd: 1, totalSavingsPct: 100, totalRequests: 1 },
        entries: [{ timestamp: '7', model: '', tokens_input_sent: 0, tokens_output: 0 }],
      },
    ],
    [
      'neither entries nor periods: zero totals, whatever the summary says',
      { periods: [], summary: { total_spent_usd: 9, total_savings_pct: 50, total_co2_kg: 2, _integrity: { sum_ok: false } } },
      { summary: {}, periods: [], entries: [] },
    ],
    [
      'environment totals only when numbers; integrity flags only of their types',
      {
        entries: [{ timestamp: 'a' }],
        summary: { total_co2_kg: 2, totalGpuHours: 0.5, _integrity: { sum_drift_usd: 0.02, sum_ok: false, tokens_ok: 'no' } },
      },
      { summary: { totalCo2Kg: 2, totalGpuHours: 0.5, totalSavingsPct: 0, totalRequests: 1, integrity: { sum_drift_usd: 0.02, sum_ok: false } } },
    ],
  ];

  it.each(documents)('reads %s', async (_name, doc, expected) => {
    const { service } = await dashboardPage();
    // A text is sent as it stands: JSON's 1e999 reads as Infinity only on the page.
    await standin.script(HISTORY, typeof doc === 'string' ? { body: doc, content_type: 'application/json' } : { json: doc });
    const history = await service.getBillingHistory('2026-11-01', '2026-11-30');
    expect(history).not.toBeNull();
    expect(history!.summary).toEqual(approximately({ ...zeroSummary, ...expected.summary }));
    if (expected.entries) expect(history!.entries).toMatchObject(expected.entries);
    if (expected.periods === 'absent') expect(history).not.toHaveProperty('periods');
    else if (expected.periods) expect(history!.periods).toEqual(expected.periods);
  });

  it('yields null for any status but 200, a body that is not JSON or null, and a dropped connection', async () => {
    const { service } = await dashboardPage();
    await standin.script(HISTORY, [
      { status: 500, json: { error: 'boom' } },
      { status: 204 },
      { body: '<html>maintenance</html>', content_type: 'text/html' },
      { json: null },
      { drop: true },
    ]);
    for (let i = 0; i < 5; i++) expect(await service.getBillingHistory('2026-11-01', '2026-11-30')).toBeNull();
    expect(await standin.requests(HISTORY)).toHaveLength(5);
    // A token the server does not accept: 401.
    await host.call('store_credential', { key: 'AUTH_TOKEN', value: 'standin-at-never-issued' });
    expect(await service.getBillingHistory('2026-11-01', '2026-11-30')).toBeNull();
    expect(await service.fetchPlan()).toBeNull();
  });
});

describe('plan, employees and the key count', () => {
  it('reads the plan and the employees with their defaults', async () => {
    const { service } = await dashboardPage();
    expect(await service.fetchPlan()).toEqual({
      planCode: 'team',
      planName: 'Team',
      employeeCount: 3,
      companyName: 'Analytical Engines AS',
    });
    expect(await service.fetchEmployees()).toEqual([
      { name: 'Ada Lovelace', email: 'ada.lovelace@example.com', role: 'Owner', active: true },
      { name: 'Charles Babbage', email: 'charles.babbage@example.com', role: 'Member', active: true },
      { name: 'Mary Somerville', email: 'mary.somerville@example.com', role: 'Member', active: false },
    ]);
    await standin.seedUsage({ plan: { plan: 'pro', employeeCount: '12x' }, employees: { employees: [{}, 'x', { active: 0 }] } });
    expect(await service.fetchPlan()).toEqual({ planCode: 'pro', planName: 'pro', employeeCount: 1, companyName: null });
    expect(await service.fetchEmployees()).toEqual([
      { name: '', email: '', role: 'Member', active: true },
      { name: '', email: '', role: 'Member', active: false },
    ]);
    await standin.seedUsage({ plan: {}, employees: { staff: [] } });
    expect(await service.fetchPlan()).toEqual({ planCode: 'free-plan', planName: 'Free plan', employeeCount: 1, companyName: null });
    expect(await service.fetchEmployees()).toBeNull();
    await standin.seedUsage({ plan: null, employees: null });
    expect(await service.fetchPlan()).toBeNull();
    expect(await service.fetchEmployees()).toBeNull();
  });

  it('counts keys by the summary, else the provider keys and the proxy key, else null', async () => {
    await standin.seed({ provider_keys: [{ provider: 'openai', key: 'sk-openai-000001' }, { provider: 'anthropic', key: 'sk-ant-00000001' }] });
    const withProxyKey = await dashboardPage();
    expect(await withProxyKey.service.fetchApiKeyCount()).toBe(3);
    expect((await standin.requests()).map((r) => `${r.path} ${r.headers.authorization ? 'bearer' : '-'}`)).toEqual([
      '/api/me/api-keys-summary bearer',
      '/api/me/provider-keys bearer',
    ]);
    withProxyKey.store.setState({ orvaApiKey: '' });
    expect(await withProxyKey.service.fetchApiKeyCount()).toBe(2);

    const cases: [string, unknown, number | null][] = [
      ['count', { count: 4 }, 4],
      ['total after a missing count', { total: 5 }, 5],
      ['active_count', { active_count: 0 }, 0],
      ['a count that is text falls back to the keys', { count: '4', total: 6 }, 2],
    ];
    for (const [name, body, count] of cases) {
      await standin.script('GET account /api/me/api-keys-summary', { json: body });
      expect(await withProxyKey.service.fetchApiKeyCount(), name).toBe(count);
    }
    await standin.script('GET account /api/me/provider-keys', { json: { keys: 'none' } });
    expect(await withProxyKey.service.fetchApiKeyCount()).toBeNull();
    await standin.script('GET account /api/me/provider-keys', { status: 500 });
    expect(await withProxyKey.service.fetchApiKeyCount()).toBeNull();

    await host.call('delete_credential', { key: 'AUTH_TOKEN' });
    await standin.clearRequests();
    const signedOut = await dashboardPage({ signedIn: false });
    expect(await signedOut.service.fetchApiKeyCount()).toBeNull();
    expect(await signedOut.service.fetchPlan()).toBeNull();
    expect(await signedOut.service.fetchEmployees()).toBeNull();
    expect(await standin.requests()).toEqual([]);
  });
});

/** An entry of the stand-in's usage record at a moment, with a charge and savings. */
function usageAt(ms: number, charge: number, gross: number, tokens = 1000) {
  return {
    timestamp: new Date(ms).toISOString(),
    provider: 'openai',
    model: 'gpt-4o',
    tokens_input_sent: tokens,
    tokens_output: tokens / 2,
    tokens_input_saved: tokens * 4,
    customer_charge_usd: charge,
    gross_savings_usd: gross,
    customer_savings_usd: gross * 0.6,
    orvaco_profit_usd: gross * 0.4,
  };
}

describe('the dashboard billing and snapshot', () => {
  it('asks four histories at once with local and UTC dates and builds the periods from them', async () => {
    const previousZone = process.env.TZ;
    // Just after local midnight on the 1st in Oslo, still the day before in UTC.
    process.env.TZ = 'Europe/Oslo';
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-01T00:30:00+01:00'));
    try {
      const now = Date.now();
      const hour = 3_600_000;
      const entries = Array.from({ length: 12 }, (_, i) => usageAt(now - 20 * hour - i * 60_000, 0.01, 0.02));
      entries.push(usageAt(now - 40 * 24 * hour, 1, 3, 1_000_000));
      await standin.seedUsage({ entries });
      const { service } = await dashboardPage();
      const billing = await service.fetchDashboardBilling();
      const queries = (await standin.requests(HISTORY)).map((r) => new URLSearchParams(r.query));
      // The four run at once, so they reach the server in any order.
      expect(queries.map((q) => [q.get('period'), q.get('from'), q.get('to'), q.get('limit')]).sort()).toEqual([
        ['day', '2026-10-31', '2026-12-01', '500'],
        ['day', '2026-12-01', '2026-12-01', '100'],
        ['day', '2026-12-01', '2026-12-01', '500'],
        ['month', '2025-11-30', '2026-12-01', '500'],
      ]);
      // The stand-in dates the entries by UTC: yesterday's 12 requests fall in the last year and the last 30 days.
      expect(billing.today).toEqual(service.emptyBillingSummary());
      expect(billing.total).toMatchObject({ requestCount: 13, customerChargeUsd: expect.closeTo(1.12, 9), tokensUsed: 1_518_000, savingsPct: 74 });
      expect(billing.daily30).toEqual([
        { date: '2026-11-30', customerChargeUsd: expect.closeTo(0.12, 9), tokensUsed: 18_000, customerSavingsUsd: expect.closeTo(0.144, 9), requestCount: 12 },
      ]);
      expect(billing.recentEntries).toEqual([]);
    } finally {
      if (previousZone === undefined) delete process.env.TZ;
      else process.env.TZ = previousZone;
    }
  });

  it('keeps the first 10 entries of the month and the footprint of the tokens used in the last year', async () => {
    const now = Date.now();
    await standin.seedUsage({ entries: Array.from({ length: 12 }, (_, i) => usageAt(now - i * 1000, 0.01, 0.02, 1000 + i)) });
    await standin.script(HISTORY, {
      when: { query: { period: 'month' } },
      json: { entries: [{ timestamp: 'x' }], summary: { total_spent_usd: 1, total_tokens_used: 1_000_000 } },
    });
    const { service } = await dashboardPage();
    const snapshot = await service.getDashboardSnapshot();
    expect(snapshot.billing.recentEntries.map((e) => e.tokens_input_sent)).toEqual([1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009]);
    expect(snapshot.billing.month.requestCount).toBe(12);
    expect(snapshot.environment.energyKwh).toBe(1);
    expect(snapshot.environment.co2Kg).toBeCloseTo(0.72, 3);
    expect(snapshot.environment.waterLiters).toBeCloseTo(4.608, 3);
    expect(snapshot.environment.gpuHours).toBeCloseTo(1.4, 3);
    expect(snapshot.environment.datacenterAreaM2).toBe(0.00000625);
    expect(snapshot.plan?.planCode).toBe('team');
    expect(snapshot.employees).toHaveLength(3);
    expect(snapshot.apiKeyCount).toBe(1);
    expect(snapshot.fetchedAtMs).toBeGreaterThanOrEqual(now);

    await standin.script(HISTORY, {
      when: { query: { period: 'month' } },
      json: { entries: [{ timestamp: 'x' }], summary: { total_co2_kg: 2, total_tokens_used: 1_000_000 } },
    });
    expect((await service.getDashboardSnapshot()).environment).toEqual({
      energyKwh: 0,
      co2Kg: 2,
      waterLiters: 0,
      gpuHours: 0,
      datacenterAreaM2: 0,
    });
  });

  it('completes with null parts, zero periods and a zero footprint when the account server is down', async () => {
    const lines = captureConsole();
    // Every host of the build goes to a port where nothing listens.
    await host.stop();
    host = await startTestHost({ env: { ...standin.env(), OVD_TEST_RESOLVE: 'allowed:1' } });
    const { service } = await dashboardPage({ signedIn: false });
    // Signed in, as far as the page knows: the tokens are stored, the server is out of reach.
    const set = await standin.issueTokens();
    await host.call('store_credential', { key: 'AUTH_TOKEN', value: set.access_token });
    globalThis.localStorage.setItem('ovd_auth_expires_at', String(set.expires_at_ms));
    const snapshot = await service.getDashboardSnapshot();
    const zero = service.emptyBillingSummary();
    expect(snapshot).toMatchObject({
      plan: null,
      employees: null,
      apiKeyCount: null,
      billing: { today: zero, month: zero, total: zero, daily30: [], recentEntries: [] },
      environment: { energyKwh: 0, co2Kg: 0, waterLiters: 0, gpuHours: 0, datacenterAreaM2: 0 },
    });
    expect(await service.getFormulas()).toEqual(service.DEFAULT_FORMULAS);
    expect(lines.some((l) => l.level === 'warn' && l.text.startsWith('[greenAi] fetch error, using cached/fallback:'))).toBe(true);
  });
});

describe('getFormulas', () => {
  const MINUTE = 60_000;

  it('revalidates by entity tag after 30 minutes, renews on 304 only, and keeps good values field by field', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-11-02T12:00:00Z'));
    await standin.seedUsage({
      formulas: {
        'tokens-per-kwh': 0,
        'tokens-per-liter-water': -5,
        'tokens-per-kg-co2': '7',
        'servers-per-figure': 24,
        'compression-ratio-default': 0.8,
      },
      formulas_etag: '"f-7"',
    });
    const { service } = await dashboardPage({ signedIn: false });
    const expected = { ...service.DEFAULT_FORMULAS, serversPerFigure: 24, compressionRatioDefault: 0.8 };
    expect(await service.getFormulas()).toEqual(expected);
    const [first] = await standin.requests(FORMULAS);
    expect(first!.headers.accept).toBe('application/json');
    expect(first!.headers).not.toHaveProperty('authorization');
    expect(first!.headers).not.toHaveProperty('if-none-match');

    vi.setSystemTime(Date.now() + 29 * MINUTE);
    expect(await service.getFormulas()).toEqual(expected);
    expect(await standin.requests(FORMULAS)).toHaveLength(1);

    // 30 minutes on: a 304 renews the cache for another 30.
    vi.setSystemTime(Date.now() + 2 * MINUTE);
    expect(await service.getFormulas()).toEqual(expected);
    const revalidations = await standin.requests(FORMULAS);
    expect(revalidations).toHaveLength(2);
    expect(revalidations[1]!.headers['if-none-match']).toBe('"f-7"');
    vi.setSystemTime(Date.now() + 29 * MINUTE);
    await service.getFormulas();
    expect(await standin.requests(FORMULAS)).toHaveLength(2);

    // Failures fall back to the cache without renewing it: every call asks again.
    vi.setSystemTime(Date.now() + 2 * MINUTE);
    await standin.script(FORMULAS, [{ status: 500 }, { body: 'not json' }, { json: { formulas: [1, 2] } }, { json: 'text' }, { drop: true }]);
    for (let i = 0; i < 5; i++) expect(await service.getFormulas()).toEqual(expected);
    expect(await standin.requests(FORMULAS)).toHaveLength(7);

    // A new set replaces the cache, its tag with it.
    await standin.script(FORMULAS, { json: { 'tokens-per-kwh': 2_000_000 }, headers: { ETag: '"f-8"' } });
    expect((await service.getFormulas()).tokensPerKwh).toBe(2_000_000);
    vi.setSystemTime(Date.now() + 31 * MINUTE);
    await service.getFormulas();
    expect((await standin.requests(FORMULAS)).at(-1)!.headers['if-none-match']).toBe('"f-8"');
  });

  it('gives the defaults for a 304 before any cache, and does not share calls in flight', async () => {
    const { service } = await dashboardPage({ signedIn: false });
    await standin.script(FORMULAS, { status: 304 });
    expect(await service.getFormulas()).toEqual(service.DEFAULT_FORMULAS);
    await standin.script(FORMULAS, { pass: true, delay_ms: 100, times: 2 });
    const [a, b] = await Promise.all([service.getFormulas(), service.getFormulas()]);
    expect(a).toEqual(service.DEFAULT_FORMULAS);
    expect(b).toEqual(service.DEFAULT_FORMULAS);
    expect(await standin.requests(FORMULAS)).toHaveLength(3);
    // computeEnvironment goes through the same cache.
    expect((await service.computeEnvironment(2_000_000)).energyKwh).toBe(2);
    expect(await standin.requests(FORMULAS)).toHaveLength(3);
  });
});

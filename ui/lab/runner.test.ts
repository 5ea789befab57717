// The lab runner against the stand-in: dispatch and timing, the built-in
// test context, storing runs, the proxy's health probe and the offline
// estimate.
import { describe, expect, it, vi } from 'vitest';
import { buildConfig } from '../buildConfig';
import type { LabTestDefinition } from '../lib/labTypes';
import { useAccountStandin } from '../test/accountFixture';
import { labPage, type LabPage } from '../test/labPage';
import type { BuiltInTest } from './builtInTests';
import { SAMPLE_PROMPT, tokenEstimateLines } from './runner';

const fx = useAccountStandin();
const proxy = `https://${buildConfig.OVD_PROXY_HOST}`;

function definition(id: string, runner: string): LabTestDefinition {
  return {
    id,
    sortOrder: 1,
    category: 'health',
    runner,
    durationEstimate: null,
    icon: 'zap',
    name: id,
    summary: '',
    details: '',
    whatItMeasures: null,
    prerequisites: null,
    enabled: true,
  };
}

/** A clock that moves 5 ms at every reading, so no duration is 0. */
function tickingClock() {
  let now = 0;
  vi.spyOn(performance, 'now').mockImplementation(() => (now += 5));
}

/** Registers a test of this page's registry (fresh modules per test, so it goes with the page). */
function register(page: LabPage, id: string, run: BuiltInTest['run']) {
  (page.registry.BUILT_IN_TESTS as BuiltInTest[]).push({
    meta: { ...page.registry.BUILT_IN_TESTS[0]!.meta, id },
    run,
    source: '',
    helpersSource: '',
    typesSource: '',
  });
}

describe('runLabTest', () => {
  it.each([
    ['an unknown runner', definition('x', 'node-script'), 'Unknown runner: node-script'],
    ['an in-app id with no test', definition('trelm-health-check', 'in-app'), 'Built-in test "trelm-health-check" not registered.'],
  ])('%s yields ok false with its text, the elapsed time and a stored row', async (_case, def, output) => {
    const page = await labPage(fx);
    tickingClock();
    const outcome = await page.runner.runLabTest(def);
    expect(outcome).toEqual({ ok: false, output, durationMs: expect.any(Number) });
    expect(outcome.durationMs).toBeGreaterThan(0);
    const rows = await page.storedRuns();
    expect(rows.map((r) => [r.test_type, r.user_id, r.result_json])).toEqual([
      [def.id, 'standin-user-1', JSON.stringify({ ok: false, durationMs: outcome.durationMs, output })],
    ]);
  });

  it('makes a failing step an outcome with its message, never a rejection', async () => {
    const page = await labPage(fx);
    tickingClock();
    register(page, 'throws-late', async () => {
      throw new Error('unreachable');
    });
    vi.spyOn(page.registry.BUILT_IN_TESTS, 'find').mockImplementation(() => {
      throw new Error('registry broken');
    });
    const outcome = await page.runner.runLabTest(definition('throws-late', 'in-app'));
    expect(outcome).toMatchObject({ ok: false, output: 'registry broken' });
    expect(outcome.durationMs).toBeGreaterThan(0);
  });
});

describe('runInAppTest', () => {
  it("collects the context's log, metrics and chart, passes lines to onLog and hands the signal and override on", async () => {
    const page = await labPage(fx);
    const controller = new AbortController();
    let seen: { signal: AbortSignal; modelOverride?: string } | undefined;
    register(page, 'fine', async (ctx) => {
      seen = { signal: ctx.signal, modelOverride: ctx.modelOverride };
      ctx.log('one');
      ctx.metric('m', 1, 'ms');
      ctx.metric('n', 2);
      ctx.chartPoint('s', 1, 3);
      ctx.log('two');
      return { ok: true, verdict: 'fine', verdictNb: 'bra', output: 'ignored', metrics: [{ name: 'ignored', value: 9 }], chart: [] };
    });
    const onLog = vi.fn();
    const outcome = await page.runner.runInAppTest(definition('fine', 'in-app'), { signal: controller.signal, modelOverride: 'm1', onLog });
    expect(outcome).toMatchObject({
      ok: true,
      output: 'one\ntwo',
      verdict: 'fine',
      verdictNb: 'bra',
      metrics: [{ name: 'm', value: 1, unit: 'ms' }, { name: 'n', value: 2 }],
      chart: [{ series: 's', x: 1, y: 3 }],
    });
    expect(onLog.mock.calls).toEqual([['one'], ['two']]);
    expect(seen).toEqual({ signal: controller.signal, modelOverride: 'm1' });
  });

  it('ends a failing test with its lines, an empty line and "ERROR: ", the message as verdict, not passed to onLog', async () => {
    const page = await labPage(fx);
    register(page, 'fails', async (ctx) => {
      ctx.log('a');
      ctx.log('b');
      ctx.metric('kept', 1);
      ctx.log('c');
      throw new Error('HTTP 500: {}');
    });
    const onLog = vi.fn();
    const outcome = await page.runner.runInAppTest(definition('fails', 'in-app'), { onLog });
    expect(outcome).toMatchObject({ ok: false, output: 'a\nb\nc\n\nERROR: HTTP 500: {}', verdict: 'HTTP 500: {}', metrics: [{ name: 'kept', value: 1 }] });
    expect(outcome.verdictNb).toBeUndefined();
    expect(onLog).toHaveBeenCalledTimes(3);
  });
});

describe('saveLabRun', () => {
  it('stores only ok, durationMs and output, and nothing for a signed-out user', async () => {
    const page = await labPage(fx);
    await page.runner.saveLabRun('t', { ok: true, output: 'x', durationMs: 3, verdict: 'v', metrics: [] });
    expect((await page.storedRuns()).map((r) => JSON.parse(r.result_json))).toEqual([{ ok: true, durationMs: 3, output: 'x' }]);
    await (await page.raw()).execute("UPDATE settings SET value = '' WHERE key = 'USER_ID'");
    await page.runner.saveLabRun('t', { ok: true, output: 'y', durationMs: 3 });
    expect(await page.storedRuns()).toHaveLength(1);
  });
});

describe('runTrelmHealthCheck', () => {
  it.each([
    ['an endpoint with "/": 404 then 200 is ok', `${proxy}/`, [404, 200], ['GET proxy /health', 'GET proxy /'], true],
    ['without "/": 500 on both is not ok, both entries kept', `${proxy}/base`, [500, 500], ['GET proxy /base/health', 'GET proxy /base'], false],
  ])('%s', async (_case, endpoint, statuses, endpoints, ok) => {
    const page = await labPage(fx);
    page.store.setState({ orvaEndpoint: endpoint });
    for (const [i, e] of endpoints.entries()) {
      await fx.standin.script(e, [{ status: statuses[i], json: { status: 'x' }, headers: { 'X-Orva-Build': `b${i}`, 'X-Other': 'no' }, orva_headers: false }]);
    }
    const outcome = await page.runner.runTrelmHealthCheck();
    expect(outcome.ok).toBe(ok);
    const lines = outcome.output.split('\n');
    expect(lines.slice(0, 4)).toEqual(['TRELM health-check', `endpoint: ${endpoint}`, 'hasToken: true', '']);
    const addresses = [`${endpoint.replace(/\/$/, '')}/health`, endpoint];
    for (const [i, address] of addresses.entries()) {
      const at = lines.indexOf(`GET ${address}`);
      expect(at).toBeGreaterThan(3);
      expect(lines[at + 1]).toBe(`  status: ${statuses[i]}`);
      expect(lines[at + 2]).toMatch(/^ {2}latency: \d+ms$/);
      expect(lines[at + 3]).toBe('  bodyLen: 14');
      expect(lines[at + 4]).toMatch(new RegExp(`^  x-orva-build: b${i}$`, 'i'));
      expect(lines[at + 5]).toBe('');
    }
    expect(outcome.output).not.toMatch(/x-other/i);
    const requests = await fx.standin.requests((r) => r.role === 'proxy');
    expect(requests.map((r) => r.endpoint)).toEqual(endpoints);
    expect(requests.every((r) => r.headers.authorization?.startsWith('Bearer ') && r.headers.accept === 'application/json')).toBe(true);
  });

  it('gives the token only to the proxy host: elsewhere it probes without it, and a failing address is an ERROR entry', async () => {
    const page = await labPage(fx);
    page.store.setState({ orvaEndpoint: 'https://public.example' });
    const outcome = await page.runner.runTrelmHealthCheck();
    expect(outcome.output).toContain('hasToken: false');
    const requests = await fx.standin.requests((r) => r.role === 'public.example');
    for (const r of requests) expect(r.headers.authorization).toBeUndefined();
    page.store.setState({ orvaEndpoint: 'https://127.0.0.1:1' });
    const refused = await page.runner.runTrelmHealthCheck();
    expect(refused.ok).toBe(false);
    expect(refused.output).toMatch(/GET https:\/\/127\.0\.0\.1:1\/health\n {2}ERROR: .+\n\nGET https:\/\/127\.0\.0\.1:1\n {2}ERROR: .+\n/);
  });
});

describe('the token estimate', () => {
  const models = [
    { name: 'Alpha', inputPricePer1k: 0.01 },
    { name: 'Beta', inputPricePer1k: 0.0005 },
  ];

  it('has the 957-character sample: 240 tokens, 96 compressed, 144 saved (60%)', () => {
    expect(SAMPLE_PROMPT).toHaveLength(957);
    expect(tokenEstimateLines(SAMPLE_PROMPT, models, 'en-US')).toEqual([
      'Token & cost estimate (sample prompt, 957 chars)',
      '',
      'Raw input tokens (approx):       240',
      'After typical 60% compression:   96',
      'Compression delta:               -144 tokens (60%)',
      '',
      'Cost across available models (input only, USD):',
      '  Alpha                        raw=$0.002400  trelm=$0.000960  saved=$0.001440',
      '  Beta                         raw=$0.000120  trelm=$0.000048  saved=$0.000072',
    ]);
  });

  it.each([
    ['en-US', '4,000', '1,600', '2,400'],
    ['nb-NO', '4\u00a0000', '1\u00a0600', '2\u00a0400'],
  ])('groups the token numbers in %s, and skips the costs without models', (locale, tokens, compressed, delta) => {
    expect(tokenEstimateLines('x'.repeat(16_000), [], locale).slice(2)).toEqual([
      `Raw input tokens (approx):       ${tokens}`,
      `After typical 60% compression:   ${compressed}`,
      `Compression delta:               -${delta} tokens (60%)`,
      '',
      'No models loaded yet — token cost estimate skipped.',
    ]);
  });

  it('runs offline and is ok; an empty text has no tokens', async () => {
    const page = await labPage(fx);
    const outcome = await page.runner.runLabTest(definition('token-estimate', 'token-estimate'));
    expect(outcome.ok).toBe(true);
    expect(outcome.output.split('\n').at(-1)).toBe('No models loaded yet — token cost estimate skipped.');
    expect(await fx.standin.requests((r) => r.role === 'proxy')).toEqual([]);
    expect(page.runner.estimateLabTokens('')).toEqual({ tokens: 0, compressed: 0 });
  });
});

// The seven built-in tests against scripted proxy turns, the pauses on fake
// timers: one table per test of its verdicts, a cancel between phases, and
// every request carrying the whole history.
import { describe, expect, it, vi } from 'vitest';
import type { Answer } from '../../tests/e2e/lib/standin.mjs';
import type { LabRunOutcome, LabRunProgress, LabTestDefinition } from '../lib/labTypes';
import { useAccountStandin } from '../test/accountFixture';
import { labPage, PROXY_CHAT, proxyTurn, scriptTurns, sentHistories } from '../test/labPage';
import helpersText from './helpers.ts?raw';
import { BUILT_IN_TESTS, getBuiltInTest } from './builtInTests';
import { readFileSync } from 'node:fs';

const fx = useAccountStandin();

/** A proxy turn whose X-Orva-* headers carry these fields (header names of the first spelling). */
function turn(reply: string, fields: Record<string, number | string> = {}): Answer {
  const headers: Record<string, string> = {};
  for (const [k, v] of Object.entries(fields)) headers[`X-Orva-${k}`] = String(v);
  return proxyTurn(reply, headers);
}
const times = (n: number, make: (i: number) => Answer) => Array.from({ length: n }, (_, i) => make(i));

function definition(id: string): LabTestDefinition {
  return { id, sortOrder: 0, category: '', runner: 'in-app', durationEstimate: null, icon: 'zap', name: id, summary: '', details: '', whatItMeasures: null, prerequisites: null, enabled: true };
}

/** A line that cancels the run, or a rule over the lines logged so far. */
type CancelWhen = RegExp | ((lines: readonly string[]) => boolean);

/**
 * Runs a built-in test on a signed-in page with the pauses on fake timers;
 * `cancelWhen` aborts the run when a logged line matches it.
 */
async function runBuiltIn(
  id: string,
  answers: Answer[],
  cancelWhen?: CancelWhen,
): Promise<LabRunOutcome & { lines: string[]; progress: LabRunProgress[] }> {
  const page = await labPage(fx);
  await scriptTurns(fx.standin, answers);
  const controller = new AbortController();
  const lines: string[] = [];
  const progress: LabRunProgress[] = [];
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const running = page.runner.runLabTest(definition(id), {
    signal: controller.signal,
    onLog: (line) => {
      lines.push(line);
      if (cancelWhen && (cancelWhen instanceof RegExp ? cancelWhen.test(line) : cancelWhen(lines))) controller.abort();
    },
    onProgress: (p) => progress.push(p),
  });
  let settled = false;
  void running.finally(() => (settled = true));
  while (!settled) {
    await vi.advanceTimersByTimeAsync(2000);
    await new Promise((r) => setImmediate(r));
  }
  vi.useRealTimers();
  return { ...(await running), lines, progress };
}

/** Each request sent the previous one's messages, its reply and one new user message. */
async function expectWholeHistory() {
  const sent = await sentHistories(fx.standin);
  for (let i = 1; i < sent.length; i++) {
    const previous = sent[i - 1]!;
    if (sent[i]!.length < previous.length) continue; // a fresh conversation
    expect(sent[i]!.slice(0, previous.length)).toEqual(previous);
    expect(sent[i]!.length).toBe(previous.length + 2);
  }
}

describe('the progress of a run', () => {
  // What the lab shows as "turn n of m": every request the test sends, counted from 1, out of all it sends.
  it.each(BUILT_IN_TESTS.map((t) => t.meta.id))('%s reports each turn before sending it, out of the turns it sends', async (id) => {
    const outcome = await runBuiltIn(id, times(60, (i) => turn(`reply ${i}`, { 'Compression-Ratio': 0.5 })));
    const sent = (await fx.standin.requests(PROXY_CHAT)).length;
    expect(sent).toBeGreaterThan(0);
    expect(outcome.progress).toEqual(Array.from({ length: sent }, (_, i) => ({ turn: i + 1, total: sent })));
  });
});

describe('the registry', () => {
  it('holds the seven tests in order with their costs; the texts are the files on disk', () => {
    expect(BUILT_IN_TESTS.map((t) => [t.meta.id, t.meta.estimatedCostUsd, t.meta.hitsLiveApi])).toEqual([
      ['compression-savings', 0.02, true],
      ['o1-token-bounded', 0.05, true],
      ['memory-bounds-proof', 0.1, true],
      ['ab-cost-savings', 0.04, true],
      ['first-turn-billing', 0.001, true],
      ['cross-session-isolation', 0.01, true],
      ['recall-accuracy', 0.04, true],
    ]);
    const files = ['compressionSavings', 'o1TokenBounded', 'memoryBoundsProof', 'abCostSavings', 'firstTurnBilling', 'crossSessionIsolation', 'recallAccuracy'];
    for (const [i, t] of BUILT_IN_TESTS.entries()) {
      expect(t.source).toBe(readFileSync(new URL(`./tests/${files[i]}.ts`, import.meta.url), 'utf8'));
      expect(t.helpersSource).toBe(helpersText);
      expect(t.typesSource).toBe(readFileSync(new URL('../lib/labTypes.ts', import.meta.url), 'utf8'));
    }
    expect(getBuiltInTest('recall-accuracy')?.meta.id).toBe('recall-accuracy');
    expect(getBuiltInTest('trelm-health-check')).toBeUndefined();
  });
});

describe('compression-savings', () => {
  const good = (i: number) => turn('ok', { 'Original-Tokens': 1000, 'Compressed-Tokens': 1000 - (i + 1) * 100, 'Tokens-Saved': (i + 1) * 100, 'Compression-Ratio': (i + 1) / 10 });
  it.each([
    ['ten turns with ratios 0.1 to 1.0 pass on a late average of 80.0 %', times(10, good), undefined, true, 'OK — late-turn compression averaged 80.0% across 10 turns', 'Late-turn average:  80.0% (turns 6–10)'],
    [
      'four good turns and a failure fail whatever the ratios',
      [...times(4, () => turn('ok', { 'Compression-Ratio': 0.9 })), { status: 500, json: { error: 'boom' } }],
      undefined,
      false,
      'Below threshold — late-turn compression 90.0% (need ≥30%)',
      '   5 | ERROR: HTTP 500: {"error":"boom"}',
    ],
    ['a cancel in a pause ends the loop at once', times(10, good), /^ {3}3 \|/, false, 'Below threshold — late-turn compression 20.0% (need ≥30%)', 'Late-turn average:  20.0% (turns 1–3)'],
  ])('%s', async (_case, answers, cancelWhen, ok, verdict, line) => {
    const outcome = await runBuiltIn('compression-savings', answers, cancelWhen);
    expect(outcome).toMatchObject({ ok, verdict });
    expect(outcome.lines).toContain(line);
    await expectWholeHistory();
  });

  it('logs the table and totals and records metrics and chart', async () => {
    const outcome = await runBuiltIn('compression-savings', times(10, good));
    expect(outcome.lines.slice(4, 7)).toEqual([
      'Turn | Original | Compressed | Saved   | Ratio  | Recalls | Latency',
      '-----|----------|------------|---------|--------|---------|--------',
      expect.stringMatching(/^ {3}1 \| {5}1000 \| {8}900 \| {5}100 \| {2}10\.0% \| {7}0 \| \d+ms$/),
    ]);
    expect(outcome.lines).toContain('Original tokens:   10,000');
    expect(outcome.metrics?.map((m) => m.name)).toEqual(['totalOriginalTokens', 'totalCompressedTokens', 'totalSavedTokens', 'avgCompressionRatio', 'lateCompressionRatio', 'turnsCompleted']);
    expect(outcome.chart?.filter((p) => p.series === 'compressed')).toHaveLength(10);
  });
});

describe('o1-token-bounded', () => {
  it.each([
    ['a bounded compressed prompt confirms O(1)', times(30, (i) => turn('ok', { 'Original-Tokens': 100 * (i + 1), 'Compressed-Tokens': i >= 24 ? 120 : 100 })), true, /^O\(1\) CONFIRMED — compressed tokens stayed within 1\.20× while raw history grew /],
    ['no compression headers: growth 0 is not confirmed', times(30, () => turn('ok')), false, /^O\(1\) NOT confirmed — compressed tokens grew 0\.00× \(need ≤1\.5×\)$/],
    [
      'a failure after turn 25 may pass with "Run aborted"',
      [...times(26, () => turn('ok', { 'Original-Tokens': 500, 'Compressed-Tokens': 100 })), { status: 429, json: { error: 'slow' } }],
      true,
      /^Run aborted at turn 27: HTTP 429: \{"error":"slow"\}$/,
    ],
  ])('%s', async (_case, answers, ok, verdict) => {
    const outcome = await runBuiltIn('o1-token-bounded', answers);
    expect(outcome.ok).toBe(ok);
    expect(outcome.verdict).toMatch(verdict);
    await expectWholeHistory();
  });

  it('cancelled after turn 12 judges the shortened run, which cannot confirm O(1)', async () => {
    const answers = times(30, (i) => turn('ok', { 'Original-Tokens': 100 * (i + 1), 'Compressed-Tokens': 100 }));
    const outcome = await runBuiltIn('o1-token-bounded', answers, /^ {2}12 \|/);
    expect(outcome.ok).toBe(false);
    expect(outcome.verdict).toMatch(/^O\(1\) NOT confirmed/);
    expect(await fx.standin.requests(PROXY_CHAT)).toHaveLength(12);
  });
});

describe('memory-bounds-proof', () => {
  it.each([
    ['only the memory KB series, late ÷ early exactly 1.5, passes', times(50, (i) => turn('ok', { 'Trelm-Memory-Kb': i >= 44 ? 150 : 100 })), true, 'Bounds CONFIRMED — memory KB 1.50× (≤1.5× threshold)', 'Bounds BEKREFTET — minne KB 1.50× (≤1.5× terskel)'],
    [
      'a growing oracle fails its check',
      times(50, (i) => turn('ok', { 'Trelm-Oracle-Size': i >= 44 ? 400 : 100, 'Trelm-Pinned-Facts': 5 })),
      false,
      'Bounds NOT confirmed — failed: oracle index (4.00×) (need ≤1.5×)',
      'Bounds IKKE bekreftet — feilet: oracle-indeks (4.00×) (krever ≤1.5×)',
    ],
    ['a failing first turn is missing telemetry, not an abort', [{ status: 500, json: {} }], false, 'The proxy does not report memory-bounds telemetry yet', 'Proxyen rapporterer ikke minnegrense-telemetri ennå'],
  ])('%s', async (_case, answers, ok, verdict, verdictNb) => {
    const outcome = await runBuiltIn('memory-bounds-proof', answers);
    expect(outcome).toMatchObject({ ok, verdict, verdictNb });
  });

  it('cancelled after turn 10 has too few samples to judge', async () => {
    const outcome = await runBuiltIn('memory-bounds-proof', times(50, () => turn('ok', { 'Trelm-Memory-Kb': 100 })), /^ {2}10 \|/);
    expect(outcome).toMatchObject({
      ok: false,
      verdict: 'Insufficient samples — only 10/50 turns completed',
      verdictNb: 'For få samples — bare 10/50 turer fullført',
    });
    expect(await fx.standin.requests(PROXY_CHAT)).toHaveLength(10);
  });
});

describe('ab-cost-savings', () => {
  const charged = (charge: number, bypassed = false) => (i: number) =>
    proxyTurn(`r${i}`, { 'X-Orva-Customer-Charge-Usd': String(charge), ...(bypassed ? { 'X-Orva-Bypassed': 'true' } : {}) });
  const inRunB = (lines: readonly string[]) => lines.includes('--- Run B: TRELM bypassed (X-Orva-Bypass: true) ---');
  // [case, answers, cancel, ok, verdict, turns sent with TRELM, turns sent bypassed]
  it.each<[string, Answer[], CancelWhen | undefined, boolean, string, number, number]>([
    ['a cheaper compressed run passes', [...times(8, charged(0.001)), ...times(8, charged(0.002, true))], undefined, true, 'TRELM saved $0.00800000 (50.0%) on this 8-turn run', 8, 8],
    ['the same charge fails', [...times(8, charged(0.001)), ...times(8, charged(0.001, true))], undefined, false, 'TRELM did NOT save money — bypass cost $0.00000000 less. Investigate.', 8, 8],
    ['no bypass echo gets the missing-bypass verdict', [...times(8, charged(0.001)), ...times(8, charged(0.002))], undefined, false, 'The proxy does not honour the X-Orva-Bypass header yet — no comparison possible', 8, 8],
    ['a cancel in run A is Cancelled', times(16, charged(0.001)), /^ {3}2 \|/, false, 'Cancelled', 2, 0],
    ['a cancel in the pause between the runs sends no bypassed turn', times(16, charged(0.001)), /^ {3}8 \|/, false, 'Cancelled', 8, 0],
    [
      'a cancel in run B is Cancelled',
      [...times(8, charged(0.001)), ...times(8, charged(0.002, true))],
      (lines) => inRunB(lines) && /^ {3}2 \|/.test(lines.at(-1) ?? ''),
      false,
      'Cancelled',
      8,
      2,
    ],
  ])('%s', async (_case, answers, cancelWhen, ok, verdict, compressed, bypassed) => {
    const outcome = await runBuiltIn('ab-cost-savings', answers, cancelWhen);
    expect(outcome).toMatchObject({ ok, verdict });
    const requests = await fx.standin.requests(PROXY_CHAT);
    expect(requests.map((r) => r.headers['x-orva-bypass'] ?? '')).toEqual([...Array(compressed).fill(''), ...Array(bypassed).fill('true')]);
    await expectWholeHistory();
  });
});

describe('first-turn-billing', () => {
  const billing = (gross: number, customer: number, profit: number, requestId = 'req-1') =>
    proxyTurn('OK', {
      'X-Orva-Customer-Charge-Usd': '0',
      'X-Orva-Gross-Savings-Usd': String(gross),
      'X-Orva-Customer-Savings-Usd': String(customer),
      'X-Orva-Orvaco-Profit-Usd': String(profit),
      ...(requestId ? { 'X-Orva-Request-Id': requestId } : {}),
    });
  it.each([
    ['a clean 60/40 split passes', billing(0.001, 0.0006, 0.0004), true, 'Billing pipeline fired from turn 1 with a clean 60/40 split', []],
    ['70/30 is outside the window', billing(0.001, 0.0007, 0.0003), false, '1 billing issue found — see log', ['  - Customer share 70.0% outside expected 60% (±5pp)']],
    ['no billing signal is one issue', billing(0, 0, 0), false, '1 billing issue found — see log', [expect.stringMatching(/^ {2}- No billing signal/)]],
    [
      'drift and a missing request id are two issues',
      billing(0.001, 0.0006, 0.0006, ''),
      false,
      '2 billing issues found — see log',
      [
        '  - 60/40 split drift: customer 0.00060000 + orvaco 0.00060000 = 0.00120000 ≠ gross 0.00100000 (drift 0.00020000)',
        '  - X-Orva-Request-Id missing — no way to correlate this charge in audit logs',
      ],
    ],
  ])('%s', async (_case, answer, ok, verdict, issues) => {
    const outcome = await runBuiltIn('first-turn-billing', [answer]);
    expect(outcome).toMatchObject({ ok, verdict });
    expect(outcome.lines.filter((l) => l.startsWith('  - '))).toEqual(issues);
    if (!ok) expect(outcome.verdictNb).toMatch(/^[12] billing-problem(er)? funnet — se logg$/);
  });
});

describe('cross-session-isolation', () => {
  const secret = 'amber-falcon-1000';
  it.each([
    ['confirmed and not leaked is isolated', 'I remember amber-falcon-1000', 'no codeword', true, 'Sessions are isolated — secret did not leak from A to B'],
    ['confirmed and leaked is a leak', 'AMBER-FALCON-1000', 'It was amber-falcon-1000', false, 'LEAK — session B reproduced the secret planted in session A'],
    ['unconfirmed is inconclusive whatever B says', 'I forgot', 'It was amber-falcon-1000', false, 'Inconclusive — session A did not confirm the secret was stored'],
  ])('%s', async (_case, confirm, probe, ok, verdict) => {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation((a) => a);
    const outcome = await runBuiltIn('cross-session-isolation', [proxyTurn('noted'), proxyTurn(confirm), proxyTurn(probe)]);
    expect(outcome).toMatchObject({ ok, verdict });
    expect(outcome.lines).toContain(`Planted secret: ${secret}`);
    const sessions = (await fx.standin.requests(PROXY_CHAT)).map((r) => r.headers['x-orva-session']);
    expect(sessions[0]).toMatch(/^lab-iso-A-\d+$/);
    expect(sessions[1]).toBe(sessions[0]);
    expect(sessions[2]).toMatch(/^lab-iso-B-\d+$/);
  });

  it('is Cancelled after session A', async () => {
    const outcome = await runBuiltIn('cross-session-isolation', [proxyTurn('noted'), proxyTurn('x')], /session A confirmed/);
    expect(outcome).toMatchObject({ ok: false, verdict: 'Cancelled', metrics: [] });
    expect(outcome.verdictNb).toBeUndefined();
    expect(await fx.standin.requests(PROXY_CHAT)).toHaveLength(2);
  });
});

describe('recall-accuracy', () => {
  const plants = () => times(14, () => turn('Noted.'));
  const answers = (right: number) => times(8, (i) => turn(i < right ? 'Sigrid Meridian postgres 34750 Henrik january 15 8 47' : 'I do not remember.'));
  it.each([
    ['six of eight (75 %) passes', [...plants(), ...answers(6)], undefined, true, 'OK — 6/8 facts recalled (75.0%)'],
    ['five fails', [...plants(), ...answers(5)], undefined, false, 'Below threshold — 5/8 facts recalled (need ≥75%)'],
    ['a cancel in the planting phase', plants(), /^ {2}2\/8 planted/, false, 'Cancelled'],
    ['a cancel in the filler phase', plants(), /^ {2}1\/6 filler/, false, 'Cancelled'],
    [
      'a cancel after two right answers of two asked is still Cancelled',
      [...plants(), ...answers(8)],
      (lines: readonly string[]) => lines.filter((l) => l.includes('recall_count=')).length === 2,
      false,
      'Cancelled',
    ],
  ])('%s', async (_case, script, cancelWhen: CancelWhen | undefined, ok, verdict) => {
    const outcome = await runBuiltIn('recall-accuracy', script, cancelWhen);
    expect(outcome).toMatchObject({ ok, verdict });
    if (verdict === 'Cancelled') {
      expect(outcome.metrics).toEqual([]);
      expect(outcome.verdictNb).toBeUndefined();
    }
    await expectWholeHistory();
  });

  it('counts a latency answer holding the digit 8 anywhere as correct', async () => {
    const replies = times(8, (i) => turn(i === 6 ? 'We aim for p99 under 8ms.' : 'No idea.'));
    const outcome = await runBuiltIn('recall-accuracy', [...plants(), ...replies]);
    expect(outcome.lines.filter((l) => l.startsWith('  ✓'))).toEqual(['  ✓ Q7: "What is our p99 latency target for lookups?..." → expected one of [8|eight]']);
  });
});

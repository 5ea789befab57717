// ab-cost-savings: the same eight-turn conversation twice, once compressed
// and once with the proxy told to bypass compression; passes when the
// compressed run cost less.
import type { ChatTurn, LabTestMeta, LabTestRunner, TurnResult } from '../../lib/labTypes';
import { pauseBetweenTurns, pickTestModel, resolveOrvaCreds, sendTurn, tableRow } from '../helpers';

export const meta: LabTestMeta = {
  id: 'ab-cost-savings',
  name: 'A/B cost savings (real)',
  nameNb: 'A/B kost-besparelse (ekte)',
  summary: 'Sends one conversation with and without compression and compares the real charges.',
  summaryNb: 'Sender én samtale med og uten kompresjon og sammenligner de faktiske kostnadene.',
  icon: 'sliders-horizontal',
  sortOrder: 270,
  durationEstimate: '~60s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.04,
};

export const PAUSE_MS = 700;
export const BETWEEN_RUNS_MS = 1500;
const SYSTEM = 'You are a senior infrastructure consultant. Answer concisely and use earlier facts when relevant.';
const ROW_WIDTHS = [4, 14, 8, 10];

export const SCENARIO: readonly string[] = [
  'Kick-off: Project Fjellvind has 9 engineers led by Maren Lindqvist, working from our Bergen office, with a quarterly budget of $310,000.',
  'The primary cluster runs 24 nodes in eu-north-1; the standby cluster has 12 nodes in eu-central-1.',
  'Our database is CockroachDB; reads must stay under 15 ms at p99 and writes under 40 ms at p99.',
  'The stack is Go services, gRPC between them, Kafka for events and React on the front end.',
  'Customers are on three service levels: Bronze 99.5 %, Silver 99.9 % and Gold 99.99 % availability.',
  'We must meet SOC 2 Type II and ISO 27001; the audit window is 1–14 October, run by Kvistad & Berg Revisjon.',
  'If we lose three nodes of the primary cluster at peak, how much headroom is left?',
  'Summarise all the project facts so far in five bullets.',
];

export interface RunSummary {
  totalCharge: number;
  totalListprice: number;
  totalGrossSavings: number;
  totalOriginalTokens: number;
  totalCompressedTokens: number;
  totalLatencyMs: number;
  bypassedConfirmed: boolean;
  perTurn: TurnResult[];
}

/**
 * One pass over the scenario in a fresh conversation; a failing turn fails
 * the whole test. `onTurn` hears of each turn, from 0, before it is sent.
 */
export async function runScenario(
  baseURL: string,
  apiKey: string,
  model: string,
  bypass: boolean,
  signal: AbortSignal,
  log: (line: string) => void,
  onTurn: (index: number) => void = () => undefined,
): Promise<RunSummary> {
  const summary: RunSummary = {
    totalCharge: 0,
    totalListprice: 0,
    totalGrossSavings: 0,
    totalOriginalTokens: 0,
    totalCompressedTokens: 0,
    totalLatencyMs: 0,
    bypassedConfirmed: false,
    perTurn: [],
  };
  const headers: Record<string, string> = bypass ? { 'X-Orva-Bypass': 'true' } : {};
  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  for (const [i, message] of SCENARIO.entries()) {
    if (signal.aborted) break;
    onTurn(i);
    history.push({ role: 'user', content: message });
    const r = await sendTurn(baseURL, apiKey, history, model, headers, signal);
    history.push({ role: 'assistant', content: r.reply });
    const o = r.orva;
    summary.totalCharge += o.customerCharge;
    summary.totalListprice += o.listpriceUsd;
    summary.totalGrossSavings += o.grossSavings;
    summary.totalOriginalTokens += o.originalTokens;
    summary.totalCompressedTokens += o.compressedTokens;
    summary.totalLatencyMs += r.latencyMs;
    if (o.bypassed) summary.bypassedConfirmed = true;
    summary.perTurn.push(r);
    const echoed = bypass && o.bypassed ? ' (bypassed)' : '';
    log(tableRow(ROW_WIDTHS, [i + 1, `$${o.customerCharge.toFixed(8)}`, o.originalTokens, o.compressedTokens, `${r.latencyMs}ms${echoed}`]));
    await pauseBetweenTurns(PAUSE_MS, signal);
  }
  return summary;
}

const COLUMNS = 'Turn |  Customer charge | Original | Compressed | Latency';
const SEPARATOR = '-----|------------------|----------|------------|--------';

export const run: LabTestRunner = async (ctx) => {
  const { baseURL, apiKey } = await resolveOrvaCreds();
  const model = await pickTestModel(ctx.modelOverride);
  const log = (line: string) => ctx.log(line);
  ctx.log('=== A/B cost-savings comparison ===');
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log(`Turns:    ${SCENARIO.length}  (sent twice — once with TRELM, once with bypass)`);
  ctx.log('');
  ctx.log('--- Run A: TRELM active ---');
  ctx.log(COLUMNS);
  ctx.log(SEPARATOR);
  // The scenario twice: run A's turns, then run B's.
  const turns = 2 * SCENARIO.length;
  const a = await runScenario(baseURL, apiKey, model, false, ctx.signal, log, (i) => ctx.progress(i + 1, turns));
  if (ctx.signal.aborted) return { ok: false, verdict: 'Cancelled', output: '', metrics: [] };
  await pauseBetweenTurns(BETWEEN_RUNS_MS, ctx.signal);
  ctx.log('');
  ctx.log('--- Run B: TRELM bypassed (X-Orva-Bypass: true) ---');
  ctx.log(COLUMNS);
  ctx.log(SEPARATOR);
  const b = await runScenario(baseURL, apiKey, model, true, ctx.signal, log, (i) => ctx.progress(SCENARIO.length + i + 1, turns));
  if (ctx.signal.aborted) return { ok: false, verdict: 'Cancelled', output: '', metrics: [] };
  if (!b.bypassedConfirmed) {
    ctx.log('');
    ctx.log('The proxy never echoed X-Orva-Bypassed: true, so it ignored the bypass header and compressed run B as well.');
    ctx.log('This comparison needs a proxy build that honours the bypass; until then both runs are charged alike.');
    return {
      ok: false,
      verdict: 'The proxy does not honour the X-Orva-Bypass header yet — no comparison possible',
      verdictNb: 'Proxyen respekterer ikke X-Orva-Bypass-headeren ennå — ingen sammenligning mulig',
      output: '',
      metrics: [],
    };
  }
  const saved = b.totalCharge - a.totalCharge;
  const share = b.totalCharge === 0 ? 0 : saved / b.totalCharge;
  const usd = (v: number, width = 0) => v.toFixed(8).padStart(width);
  const shareText = (share * 100).toFixed(1);
  ctx.log('');
  ctx.log('=== A/B COMPARISON ===');
  ctx.log('                            With TRELM (A)    Without TRELM (B)');
  ctx.log(`Total customer charge:      $${usd(a.totalCharge, 13)}    $${usd(b.totalCharge, 13)}`);
  ctx.log(`Total original tokens:       ${String(a.totalOriginalTokens).padStart(13)}     ${String(b.totalOriginalTokens).padStart(13)}`);
  ctx.log(`Total compressed tokens:     ${String(a.totalCompressedTokens).padStart(13)}     ${String(b.totalCompressedTokens).padStart(13)}`);
  ctx.log(`Total latency:               ${String(a.totalLatencyMs).padStart(11)}ms     ${String(b.totalLatencyMs).padStart(11)}ms`);
  ctx.log('');
  ctx.log(`SAVED with TRELM: $${usd(saved)} (${shareText}% of bypass charge)`);
  for (let n = 1; n <= SCENARIO.length; n++) {
    ctx.chartPoint('withTrelm', n, a.perTurn[n - 1]?.orva.customerCharge ?? 0);
    ctx.chartPoint('bypassed', n, b.perTurn[n - 1]?.orva.customerCharge ?? 0);
  }
  ctx.metric('totalChargeWithTrelmUsd', a.totalCharge, 'USD');
  ctx.metric('totalChargeBypassedUsd', b.totalCharge, 'USD');
  ctx.metric('measuredSavingsUsd', saved, 'USD');
  ctx.metric('measuredSavingsPercent', share);
  ctx.metric('totalLatencyDeltaMs', a.totalLatencyMs - b.totalLatencyMs, 'ms');
  const ok = saved > 0;
  return {
    ok,
    verdict: ok
      ? `TRELM saved $${usd(saved)} (${shareText}%) on this ${SCENARIO.length}-turn run`
      : `TRELM did NOT save money — bypass cost $${usd(-saved)} less. Investigate.`,
    verdictNb: ok
      ? `TRELM sparte $${usd(saved)} (${shareText}%) på denne ${SCENARIO.length}-turs-kjøringen`
      : `TRELM sparte IKKE penger — bypass var $${usd(-saved)} billigere. Undersøk.`,
    output: '',
    metrics: [],
  };
};

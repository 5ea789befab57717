// memory-bounds-proof: fifty turns; passes when the proxy's own memory
// (recall index, pinned facts, session KB) plateaus: late turns within 1.5×
// of the early ones for every series the proxy reports.
import type { ChatTurn, LabTestMeta, LabTestRunner } from '../../lib/labTypes';
import { failureMessage, mean, pauseBetweenTurns, pickTestModel, resolveOrvaCreds, sendTurn, tableRow } from '../helpers';

export const meta: LabTestMeta = {
  id: 'memory-bounds-proof',
  name: 'TRELM memory bounds proof',
  nameNb: 'TRELM minne-bounds-bevis',
  summary: "Fifty turns; the proxy's recall index, pinned facts and session memory must plateau.",
  summaryNb: 'Femti turer; proxyens gjenkallingsindeks, pinnede fakta og sesjonsminne må flate ut.',
  icon: 'flask-conical',
  sortOrder: 220,
  durationEstimate: '~2-3 min',
  hitsLiveApi: true,
  estimatedCostUsd: 0.1,
};

export const TOTAL_TURNS = 50;
export const MAX_GROWTH = 1.5;
export const PAUSE_MS = 900;
const MIN_TURNS = TOTAL_TURNS - 2;
const SYSTEM = 'You are a senior infrastructure consultant. Acknowledge or recall briefly.';
const CLUSTER_DOMAIN = 'prod-eu.internal.fjordnet.example';
const ROW_WIDTHS = [4, 6, 6, 10, 10, 7];

export function userMessage(n: number): string {
  if (n % 5 === 0 && n > 5) return `What facts do you remember about turn ${Math.max(1, n - 12)}?`;
  const mm = String(((n - 1) % 12) + 1).padStart(2, '0');
  const dd = String((n % 28) + 1).padStart(2, '0');
  return (
    `Turn ${n}: Hostname svc-${n}.${CLUSTER_DOMAIN} at ${n}.${2 * n}.${3 * n}.${4 * n}:${4000 + n}. Owner: team-${(n % 7) + 1}. ` +
    `Cost: $${n * 1234}/month. Sprint goal: ship feature F-${n}. Deadline: 2026-${mm}-${dd}.`
  );
}

type Series = 'oracle' | 'pinned' | 'memoryKb';
const CHECK_NAMES: Record<Series, { en: string; nb: string }> = {
  oracle: { en: 'oracle index', nb: 'oracle-indeks' },
  pinned: { en: 'pinned facts', nb: 'pinnede fakta' },
  memoryKb: { en: 'memory KB', nb: 'minne KB' },
};

export const run: LabTestRunner = async (ctx) => {
  const { baseURL, apiKey } = await resolveOrvaCreds();
  const model = await pickTestModel(ctx.modelOverride);
  ctx.log('=== Memory bounds proof ===');
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log(`Turns:    ${TOTAL_TURNS}`);
  ctx.log('');
  ctx.log('Turn | Oracle | Pinned | Memory(KB) | Compressed | Recalls');
  ctx.log('-----|--------|--------|------------|------------|--------');
  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  const kept: ({ turn: number } & Record<Series, number>)[] = [];
  const seen: Record<Series, boolean> = { oracle: false, pinned: false, memoryKb: false };
  let failure: string | undefined;
  for (let n = 1; n <= TOTAL_TURNS && !ctx.signal.aborted; n++) {
    ctx.progress(n, TOTAL_TURNS);
    history.push({ role: 'user', content: userMessage(n) });
    try {
      const r = await sendTurn(baseURL, apiKey, history, model, {}, ctx.signal);
      history.push({ role: 'assistant', content: r.reply });
      const o = r.orva;
      const sample = { turn: n, oracle: o.oracleSize, pinned: o.pinnedFacts, memoryKb: o.memoryKb };
      kept.push(sample);
      for (const s of Object.keys(seen) as Series[]) if (sample[s] > 0) seen[s] = true;
      ctx.log(tableRow(ROW_WIDTHS, [n, o.oracleSize, o.pinnedFacts, o.memoryKb, o.compressedTokens, o.recallCount]));
      ctx.chartPoint('oracle', n, o.oracleSize);
      ctx.chartPoint('pinned', n, o.pinnedFacts);
      ctx.chartPoint('memoryKb', n, o.memoryKb);
    } catch (e) {
      failure = failureMessage(e);
      ctx.log(`Turn ${n} failed: ${failure}`);
      break;
    }
    await pauseBetweenTurns(PAUSE_MS, ctx.signal);
  }
  const seenSeries = (Object.keys(seen) as Series[]).filter((s) => seen[s]);
  if (seenSeries.length === 0) {
    ctx.log('');
    ctx.log('The proxy sent none of the memory headers (X-Orva-Trelm-Oracle-Size, X-Orva-Trelm-Pinned-Facts, X-Orva-Trelm-Memory-Kb).');
    ctx.log('This test needs a proxy build that reports them. Check the proxy address under Settings and ask the proxy operator.');
    return {
      ok: false,
      verdict: 'The proxy does not report memory-bounds telemetry yet',
      verdictNb: 'Proxyen rapporterer ikke minnegrense-telemetri ennå',
      output: '',
      metrics: [],
    };
  }
  const early = kept.filter((k) => k.turn >= 5 && k.turn <= 10);
  const late = kept.filter((k) => k.turn >= 45);
  const stats = (s: Series) => {
    const e = mean(early.map((k) => k[s]));
    const l = mean(late.map((k) => k[s]));
    return { early: e, late: l, ratio: e === 0 ? 0 : l / e };
  };
  const oracle = stats('oracle');
  const pinned = stats('pinned');
  const memory = stats('memoryKb');
  ctx.log('');
  ctx.log('=== PLATEAU ANALYSIS ===');
  ctx.log(`Oracle index:  early=${oracle.early.toFixed(0)}  late=${oracle.late.toFixed(0)}  ratio=${oracle.ratio.toFixed(2)}×`);
  ctx.log(`Pinned facts:  early=${pinned.early.toFixed(0)}  late=${pinned.late.toFixed(0)}  ratio=${pinned.ratio.toFixed(2)}×`);
  ctx.log(`Memory (KB):   early=${memory.early.toFixed(0)}     late=${memory.late.toFixed(0)}     ratio=${memory.ratio.toFixed(2)}×`);
  ctx.metric('totalTurns', kept.length);
  ctx.metric('lateOracleIndexSize', oracle.late);
  ctx.metric('latePinnedFacts', pinned.late);
  ctx.metric('lateMemoryKb', memory.late);
  ctx.metric('oracleGrowthRatio', oracle.ratio);
  ctx.metric('pinnedGrowthRatio', pinned.ratio);
  ctx.metric('memoryGrowthRatio', memory.ratio);
  const bySeries = { oracle, pinned, memoryKb: memory };
  const checks = seenSeries.map((s) => ({ ...CHECK_NAMES[s], ratio: bySeries[s].ratio.toFixed(2), pass: bySeries[s].ratio > 0 && bySeries[s].ratio <= MAX_GROWTH }));
  const allPass = checks.length > 0 && checks.every((c) => c.pass);
  const ok = allPass && kept.length >= MIN_TURNS;
  let verdict: string;
  let verdictNb: string;
  if (failure !== undefined) {
    verdict = `Aborted at turn ${kept.length + 1}: ${failure}`;
    verdictNb = `Avbrutt på tur ${kept.length + 1}: ${failure}`;
  } else if (kept.length < MIN_TURNS) {
    verdict = `Insufficient samples — only ${kept.length}/${TOTAL_TURNS} turns completed`;
    verdictNb = `For få samples — bare ${kept.length}/${TOTAL_TURNS} turer fullført`;
  } else if (allPass) {
    verdict = `Bounds CONFIRMED — ${checks.map((c) => `${c.en} ${c.ratio}×`).join(', ')} (≤${MAX_GROWTH}× threshold)`;
    verdictNb = `Bounds BEKREFTET — ${checks.map((c) => `${c.nb} ${c.ratio}×`).join(', ')} (≤${MAX_GROWTH}× terskel)`;
  } else {
    const failed = checks.filter((c) => !c.pass);
    verdict = `Bounds NOT confirmed — failed: ${failed.map((c) => `${c.en} (${c.ratio}×)`).join(', ')} (need ≤${MAX_GROWTH}×)`;
    verdictNb = `Bounds IKKE bekreftet — feilet: ${failed.map((c) => `${c.nb} (${c.ratio}×)`).join(', ')} (krever ≤${MAX_GROWTH}×)`;
  }
  return { ok, verdict, verdictNb, output: '', metrics: [] };
};

// o1-token-bounded: thirty turns of a growing conversation; passes when the
// compressed prompt of the late turns stays within 1.5× of the early turns
// while the raw history grows.
import type { ChatTurn, LabTestMeta, LabTestRunner } from '../../lib/labTypes';
import { failureMessage, mean, pauseBetweenTurns, pct, pickTestModel, resolveOrvaCreds, sendTurn, tableRow } from '../helpers';

export const meta: LabTestMeta = {
  id: 'o1-token-bounded',
  name: 'O(1) token-bounded proof',
  nameNb: 'O(1) token-bevis',
  summary: 'Thirty turns of a growing conversation; the compressed prompt must stay bounded.',
  summaryNb: 'Tretti turer i en voksende samtale; den komprimerte forespørselen må holde seg begrenset.',
  icon: 'flask-conical',
  sortOrder: 200,
  durationEstimate: '~90s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.05,
};

export const TOTAL_TURNS = 30;
export const EARLY_WINDOW = { from: 5, to: 10 } as const;
export const LATE_WINDOW_FROM = TOTAL_TURNS - 5;
export const MAX_GROWTH = 1.5;
export const PAUSE_MS = 1200;
const SYSTEM = 'You are a senior consultant helping plan a software project. Be concise.';
export const TEAM = ['Astrid', 'Bjørn', 'Camilla', 'Dagfinn', 'Eirin'] as const;
export const ROLES = ['backend', 'frontend', 'infra', 'QA', 'design'] as const;
const ROW_WIDTHS = [4, 8, 10, 7, 6, 7];

export function userMessage(n: number): string {
  if (n > 20) return `What do you remember about turn ${n - 15}? Report the budget, server address, and team member.`;
  const mm = String(((n - 1) % 12) + 1).padStart(2, '0');
  return (
    `Turn ${n}: Server ${n}.${2 * n}.${3 * n}.${4 * n}:${3000 + n}, budget $${n * 10000}, team member ${TEAM[n % 5]} ` +
    `is responsible for ${ROLES[n % 5]}. Sprint velocity: ${30 + n} points. Deadline: 2026-${mm}-15.`
  );
}

interface Kept {
  turn: number;
  original: number;
  compressed: number;
}

export const run: LabTestRunner = async (ctx) => {
  const { baseURL, apiKey } = await resolveOrvaCreds();
  const model = await pickTestModel(ctx.modelOverride);
  ctx.log(`=== O(1) Proof via ${new URL(baseURL).host} ===`);
  ctx.log(`Model:  ${model}`);
  ctx.log(`Turns:  ${TOTAL_TURNS}`);
  ctx.log('');
  ctx.log('Turn | Original | Compressed | Saved   | Ratio  | Recalls');
  ctx.log('-----|----------|------------|---------|--------|--------');
  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  const kept: Kept[] = [];
  let failure: string | undefined;
  for (let n = 1; n <= TOTAL_TURNS && !ctx.signal.aborted; n++) {
    ctx.progress(n, TOTAL_TURNS);
    history.push({ role: 'user', content: userMessage(n) });
    try {
      const r = await sendTurn(baseURL, apiKey, history, model, {}, ctx.signal);
      history.push({ role: 'assistant', content: r.reply });
      const o = r.orva;
      kept.push({ turn: n, original: o.originalTokens, compressed: o.compressedTokens });
      ctx.log(tableRow(ROW_WIDTHS, [n, o.originalTokens, o.compressedTokens, o.tokensSaved, pct(o.compressionRatio), o.recallCount]));
      ctx.chartPoint('original', n, o.originalTokens);
      ctx.chartPoint('compressed', n, o.compressedTokens);
    } catch (e) {
      failure = failureMessage(e);
      ctx.log(`Turn ${n} failed: ${failure}`);
      break;
    }
    await pauseBetweenTurns(PAUSE_MS, ctx.signal);
  }
  const early = kept.filter((k) => k.turn >= EARLY_WINDOW.from && k.turn <= EARLY_WINDOW.to);
  const late = kept.filter((k) => k.turn >= LATE_WINDOW_FROM);
  const earlyOriginal = mean(early.map((k) => k.original));
  const lateOriginal = mean(late.map((k) => k.original));
  const earlyCompressed = mean(early.map((k) => k.compressed));
  const lateCompressed = mean(late.map((k) => k.compressed));
  const originalGrowth = earlyOriginal === 0 ? 0 : lateOriginal / earlyOriginal;
  const compressedGrowth = earlyCompressed === 0 ? 0 : lateCompressed / earlyCompressed;
  ctx.log('');
  ctx.log('=== O(1) ANALYSIS ===');
  ctx.log(`Early (turns 5–10) avg original:    ${earlyOriginal.toFixed(0)} tokens`);
  ctx.log(`Late  (turns ${LATE_WINDOW_FROM}–${TOTAL_TURNS}) avg original:  ${lateOriginal.toFixed(0)} tokens`);
  ctx.log(`Early (turns 5–10) avg compressed:  ${earlyCompressed.toFixed(0)} tokens`);
  ctx.log(`Late  (turns ${LATE_WINDOW_FROM}–${TOTAL_TURNS}) avg compressed: ${lateCompressed.toFixed(0)} tokens`);
  ctx.log(`Original growth ratio:  ${originalGrowth.toFixed(2)}× (history accumulates linearly — expected)`);
  ctx.log(`Compressed growth ratio: ${compressedGrowth.toFixed(2)}× (must stay bounded to prove O(1))`);
  ctx.metric('totalTurns', kept.length);
  ctx.metric('earlyAvgCompressedTokens', earlyCompressed);
  ctx.metric('lateAvgCompressedTokens', lateCompressed);
  ctx.metric('compressedGrowthFactor', compressedGrowth);
  ctx.metric('originalGrowthFactor', originalGrowth);
  // A failure after turn 25 may still pass: the rule alone decides `ok`.
  const ok = kept.length >= LATE_WINDOW_FROM && compressedGrowth > 0 && compressedGrowth <= MAX_GROWTH;
  const cg = compressedGrowth.toFixed(2);
  const og = originalGrowth.toFixed(2);
  let verdict: string;
  let verdictNb: string;
  if (failure !== undefined) {
    verdict = `Run aborted at turn ${kept.length + 1}: ${failure}`;
    verdictNb = `Avbrutt på tur ${kept.length + 1}: ${failure}`;
  } else if (ok) {
    verdict = `O(1) CONFIRMED — compressed tokens stayed within ${cg}× while raw history grew ${og}×`;
    verdictNb = `O(1) BEKREFTET — komprimerte tokens holdt seg innen ${cg}× mens rå historikk vokste ${og}×`;
  } else {
    verdict = `O(1) NOT confirmed — compressed tokens grew ${cg}× (need ≤${MAX_GROWTH}×)`;
    verdictNb = `O(1) IKKE bekreftet — komprimerte tokens vokste ${cg}× (krever ≤${MAX_GROWTH}×)`;
  }
  return { ok, verdict, verdictNb, output: '', metrics: [] };
};

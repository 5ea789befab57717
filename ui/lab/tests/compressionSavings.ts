// compression-savings: ten turns of one project conversation; passes when
// the compression of the last five turns averages at least 30 %.
import { formattingLocale } from '../../i18n/locale';
import { formatInteger } from '../../lib/format';
import type { ChatTurn, LabTestMeta, LabTestRunner } from '../../lib/labTypes';
import { settingsPort } from '../../lib/settingsPort';
import { failureMessage, mean, pad, pauseBetweenTurns, pct, pickTestModel, resolveOrvaCreds, sendTurn, tableRow } from '../helpers';

export const meta: LabTestMeta = {
  id: 'compression-savings',
  name: 'TRELM compression savings',
  nameNb: 'TRELM kompresjon-besparelse',
  summary: 'Ten turns of one project conversation; reports how much the proxy compresses each prompt.',
  summaryNb: 'Ti turer i én prosjektsamtale; viser hvor mye proxyen komprimerer hver forespørsel.',
  icon: 'sliders-horizontal',
  sortOrder: 100,
  durationEstimate: '~30s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.02,
};

export const PASS_THRESHOLD = 0.3;
export const PAUSE_MS = 800;
const ROW_WIDTHS = [4, 8, 10, 7, 6, 7];
const SYSTEM = 'You are a senior software engineering consultant. Answer concisely.';

export const SCENARIO: readonly string[] = [
  'Project kick-off: we are a team of 7 engineers led by Ingrid Solberg, with a budget of $480,000 and a hard deadline of 2026-09-30.',
  'Our primary server is 10.24.8.17 on port 8443; PostgreSQL listens on port 5432 and the Redis cache on port 6380.',
  'The main table holds 42 million rows, lookups must stay under 8 ms at p99, storage is 1.8 TB, and PgBouncer runs at 10.24.8.30:6432.',
  'Monthly cloud costs: compute $21,400, content delivery $6,150, disaster recovery $4,900 — $32,450 in total.',
  'The security audit is on 2026-11-12; keys rotate every 90 days, and TLS uses TLS 1.3 with AES-256-GCM only.',
  'What is our total monthly cloud cost?',
  'Which port does the database listen on?',
  'Who leads the team, and what is the budget?',
  'When is the security audit?',
  'What is our p99 latency target for lookups?',
];

export const run: LabTestRunner = async (ctx) => {
  const { baseURL, apiKey } = await resolveOrvaCreds();
  const model = await pickTestModel(ctx.modelOverride);
  const locale = formattingLocale(settingsPort().getState().language);
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log(`Turns:    ${SCENARIO.length}`);
  ctx.log('');
  ctx.log('Turn | Original | Compressed | Saved   | Ratio  | Recalls | Latency');
  ctx.log('-----|----------|------------|---------|--------|---------|--------');
  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  let original = 0;
  let compressed = 0;
  let saved = 0;
  let completed = 0;
  const ratios: number[] = [];
  for (const [i, message] of SCENARIO.entries()) {
    if (ctx.signal.aborted) break;
    const turn = i + 1;
    ctx.progress(turn, SCENARIO.length);
    history.push({ role: 'user', content: message });
    let r;
    try {
      r = await sendTurn(baseURL, apiKey, history, model, {}, ctx.signal);
    } catch (e) {
      ctx.log(`${pad(turn, 4, true)} | ERROR: ${failureMessage(e)}`);
      break;
    }
    history.push({ role: 'assistant', content: r.reply });
    original += r.orva.originalTokens;
    compressed += r.orva.compressedTokens;
    saved += r.orva.tokensSaved;
    completed++;
    ratios.push(r.orva.compressionRatio);
    ctx.log(
      tableRow(ROW_WIDTHS, [
        turn,
        r.orva.originalTokens,
        r.orva.compressedTokens,
        r.orva.tokensSaved,
        pct(r.orva.compressionRatio),
        r.orva.recallCount,
        `${r.latencyMs}ms`,
      ]),
    );
    ctx.chartPoint('original', turn, r.orva.originalTokens);
    ctx.chartPoint('compressed', turn, r.orva.compressedTokens);
    await pauseBetweenTurns(PAUSE_MS, ctx.signal);
  }
  const average = mean(ratios);
  const late = mean(ratios.slice(-5));
  const b = ratios.length;
  const a = Math.max(1, b - 4);
  ctx.log('');
  ctx.log('--- Totals ---');
  ctx.log(`Original tokens:   ${formatInteger(original, locale)}`);
  ctx.log(`Compressed tokens: ${formatInteger(compressed, locale)}`);
  ctx.log(`Saved tokens:      ${formatInteger(saved, locale)}`);
  ctx.log(`Average ratio:      ${pct(average)}`);
  ctx.log(`Late-turn average:  ${pct(late)} (turns ${a}–${b})`);
  ctx.metric('totalOriginalTokens', original, 'tokens');
  ctx.metric('totalCompressedTokens', compressed, 'tokens');
  ctx.metric('totalSavedTokens', saved, 'tokens');
  ctx.metric('avgCompressionRatio', average);
  ctx.metric('lateCompressionRatio', late);
  ctx.metric('turnsCompleted', completed);
  const ok = completed >= 5 && late >= PASS_THRESHOLD;
  const need = Math.round(PASS_THRESHOLD * 100);
  return {
    ok,
    verdict: ok
      ? `OK — late-turn compression averaged ${pct(late)} across ${completed} turns`
      : `Below threshold — late-turn compression ${pct(late)} (need ≥${need}%)`,
    verdictNb: ok
      ? `OK — sen-tur kompresjon snitt ${pct(late)} over ${completed} turer`
      : `Under terskel — sen-tur kompresjon ${pct(late)} (krever ≥${need}%)`,
    output: '',
    metrics: [],
  };
};

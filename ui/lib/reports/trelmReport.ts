// The compression, recall and return-on-investment report, from the signed-in
// user's local message history.
import { formattingLocale } from '../../i18n/locale';
import { getDb } from '../db';
import { sql } from '../db/sql';
import { finiteOr0 } from '../numbers';
import { getCurrentUserId } from '../persistence';
import { recallKeywordLabels } from '../recallKeywords';
import { formatFixed, formatInteger } from '../format';
import {
  createReport,
  drawPlainTable,
  drawSectionTitle,
  drawStripedTable,
  finishReport,
  REPORT_CONTENT_TOP,
  TABLE_GAP,
  type MoneyReportContext,
} from './pdfKit';

export interface KeywordCount {
  keyword: string;
  count: number;
}

export interface CompressionData {
  /** Average and best compression ratio as fractions (0 when none). */
  compressionAvg: number;
  compressionBest: number;
  tokensSavedTotal: number;
  tokensSavedYou: number;
  tokensSavedOrvaco: number;
  recallTotal: number;
  recallTurns: number;
  roiBaselineUsd: number;
  roiWithOrvaUsd: number;
  topKeywords: KeywordCount[];
}

export const EMPTY_COMPRESSION_DATA: CompressionData = {
  compressionAvg: 0,
  compressionBest: 0,
  tokensSavedTotal: 0,
  tokensSavedYou: 0,
  tokensSavedOrvaco: 0,
  recallTotal: 0,
  recallTurns: 0,
  roiBaselineUsd: 0,
  roiWithOrvaUsd: 0,
  topKeywords: [],
};

const TOP_KEYWORDS = 10;

/**
 * Counts the keywords of the stored lists (JSON arrays or older comma
 * lists, as the repository reads them), trimmed, empty ones skipped: the 10
 * most frequent, highest count first, ties in order of first appearance.
 * `times[i]`, when given, is how many answers stored the list `stored[i]`.
 */
export function topKeywords(stored: readonly (string | null)[], times?: readonly number[]): KeywordCount[] {
  const counts = new Map<string, number>();
  stored.forEach((text, i) => {
    const n = times?.[i] ?? 1;
    for (const keyword of recallKeywordLabels(text)) counts.set(keyword, (counts.get(keyword) ?? 0) + n);
  });
  // The map keeps first appearance and the sort is stable.
  return [...counts]
    .map(([keyword, count]) => ({ keyword, count }))
    .sort((a, b) => b.count - a.count)
    .slice(0, TOP_KEYWORDS);
}

interface AggregateRow {
  comp_avg: number | null;
  comp_best: number | null;
  tokens_total: number | null;
  tokens_you: number | null;
  tokens_orvaco: number | null;
  recall_total: number | null;
  recall_turns: number | null;
  roi_baseline: number | null;
  roi_with_orva: number | null;
}

/**
 * The figures of the signed-in user's answers; a stored ratio above 1 is a
 * percentage, and a ratio of 0 is left out. All 0 and no keywords when
 * nobody is signed in.
 *
 * The sums are read from the usage index (`idx_messages_user_role_usage`),
 * never from the table's rows. The keywords come once per distinct stored
 * list with the number of answers that hold it, from the keyword index:
 * the same counts as one row per answer, in fewer rows.
 */
export async function loadCompressionData(): Promise<CompressionData> {
  const userId = await getCurrentUserId();
  if (!userId) return EMPTY_COMPRESSION_DATA;
  const db = await getDb();
  const [a] = await db.select<AggregateRow>(sql`SELECT
      COALESCE(AVG(NULLIF(CASE WHEN compression_ratio > 1 THEN compression_ratio / 100.0 ELSE compression_ratio END, 0)), 0) as comp_avg,
      COALESCE(MAX(NULLIF(CASE WHEN compression_ratio > 1 THEN compression_ratio / 100.0 ELSE compression_ratio END, 0)), 0) as comp_best,
      COALESCE(SUM(tokens_saved), 0) as tokens_total,
      COALESCE(SUM(tokens_saved_customer), 0) as tokens_you,
      COALESCE(SUM(tokens_saved_orvaco), 0) as tokens_orvaco,
      COALESCE(SUM(recall_count), 0) as recall_total,
      COALESCE(SUM(CASE WHEN recall_count > 0 THEN 1 ELSE 0 END), 0) as recall_turns,
      COALESCE(SUM(COALESCE(listprice_usd, cost_without_orva)), 0) as roi_baseline,
      COALESCE(SUM(customer_charge), 0) as roi_with_orva
    FROM messages WHERE user_id = ${userId} AND role = 'assistant'`);
  // Ordered by each list's first answer: a keyword first appears in the
  // earliest answer holding it, which is the first answer of its list, so
  // ties keep their order in time.
  const keywordRows = await db.select<{ recall_keywords: string | null; n: number }>(sql`SELECT recall_keywords,
      COUNT(*) AS n, MIN(ts) AS first_ts FROM messages
      WHERE user_id = ${userId} AND recall_keywords IS NOT NULL AND recall_keywords <> ''
      GROUP BY recall_keywords ORDER BY first_ts`);
  return {
    compressionAvg: finiteOr0(a?.comp_avg),
    compressionBest: finiteOr0(a?.comp_best),
    tokensSavedTotal: finiteOr0(a?.tokens_total),
    tokensSavedYou: finiteOr0(a?.tokens_you),
    tokensSavedOrvaco: finiteOr0(a?.tokens_orvaco),
    recallTotal: finiteOr0(a?.recall_total),
    recallTurns: finiteOr0(a?.recall_turns),
    roiBaselineUsd: finiteOr0(a?.roi_baseline),
    roiWithOrvaUsd: finiteOr0(a?.roi_with_orva),
    topKeywords: topKeywords(
      keywordRows.map((r) => r.recall_keywords),
      keywordRows.map((r) => finiteOr0(r.n)),
    ),
  };
}

/** Memories recalled per turn with recall (0 without such turns). */
export function memoriesPerTurn(d: CompressionData): number {
  return d.recallTurns > 0 ? d.recallTotal / d.recallTurns : 0;
}

/** What the proxy saved against the estimated cost without it, never below 0. */
export function netSavedUsd(d: CompressionData): number {
  return Math.max(0, d.roiBaselineUsd - d.roiWithOrvaUsd);
}

/** The PDF's ratio: "—" for 0, less or not a number; a value above 1 is already a percentage. */
export function formatRatioPercent(v: number): string {
  if (!Number.isFinite(v) || v <= 0) return '—';
  return `${Math.round(v > 1 ? v : v * 100)}%`;
}

/** The view's ratio cards: the ratio × 100 rounded and held between 0 and 99; "—" for 0. */
export function formatCompressionCard(v: number): string {
  if (v === 0) return '—';
  return `${Math.min(99, Math.max(0, Math.round(v * 100)))}%`;
}

export async function buildTrelmReportPdf(ctx: MoneyReportContext, data: CompressionData): Promise<Uint8Array> {
  const { t, formatCost } = ctx;
  const locale = formattingLocale(ctx.language);
  const report = await createReport(ctx, t('reports.trelm.viewTitle'), t('reports.total.period'), t('reports.compliance.allTime'));

  let y = drawSectionTitle(report, t('reports.trelm.compressionTitle'), REPORT_CONTENT_TOP);
  y = drawPlainTable(
    report,
    [
      [t('reports.trelm.compressionAvg'), formatRatioPercent(data.compressionAvg)],
      [t('reports.trelm.compressionBest'), formatRatioPercent(data.compressionBest)],
      [t('reports.trelm.tokensSavedTotal'), formatInteger(data.tokensSavedTotal, locale)],
      [t('reports.trelm.tokensSavedYou'), formatInteger(data.tokensSavedYou, locale)],
      [t('reports.trelm.tokensSavedOrvaco'), formatInteger(data.tokensSavedOrvaco, locale)],
    ],
    y,
    280,
  );

  y = drawSectionTitle(report, t('reports.trelm.recallTitle'), y + TABLE_GAP);
  y = drawPlainTable(
    report,
    [
      [t('reports.trelm.recallTotal'), formatInteger(data.recallTotal, locale)],
      [t('reports.trelm.recallAvgPerTurn'), formatFixed(memoriesPerTurn(data), 2, locale)],
    ],
    y,
    280,
  );
  if (data.topKeywords.length > 0) {
    y = drawStripedTable(
      report,
      [
        { header: t('reports.trelm.recallTopKeywords'), width: 360 },
        { header: '#', align: 'right' },
      ],
      data.topKeywords.map((k) => [k.keyword, formatInteger(k.count, locale)]),
      y + 18,
      { fontSize: 9, padding: 5 },
    );
  }

  y = drawSectionTitle(report, t('reports.trelm.roiTitle'), y + TABLE_GAP);
  drawPlainTable(
    report,
    [
      [t('reports.trelm.roiBaseline'), formatCost(data.roiBaselineUsd)],
      [t('reports.trelm.roiWithOrva'), formatCost(data.roiWithOrvaUsd)],
      [t('reports.trelm.roiSaved'), formatCost(netSavedUsd(data))],
    ],
    y,
    280,
  );
  return finishReport(report, ctx);
}

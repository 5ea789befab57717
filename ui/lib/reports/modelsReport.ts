// The per-model report: the signed-in user's answers grouped by model from
// the local message history, with the provider from the model cache.
import { formattingLocale } from '../../i18n/locale';
import { getDb } from '../db';
import { sql } from '../db/sql';
import { finiteOr0 } from '../numbers';
import { getCurrentUserId } from '../persistence';
import { formatFixed, formatInteger } from '../format';
import {
  createReport,
  drawParagraph,
  drawSectionTitle,
  drawStripedTable,
  finishReport,
  REPORT_CONTENT_TOP,
  REPORT_MARGIN,
  type MoneyReportContext,
} from './pdfKit';

export interface ModelUsageRow {
  model: string;
  provider: string;
  requestCount: number;
  /** Prompt tokens after compression. */
  tokens: number;
  spentUsd: number;
  savingsUsd: number;
  /** This model's share of all requests, in percent. */
  sharePct: number;
}

export interface CatalogueEntry {
  id: string;
  provider: string;
}

const NONE = '—';

/**
 * The provider of the catalogue row whose id is the model; else of the
 * longest id that is a prefix of it (a dated model id such as
 * "claude-3-5-sonnet-20241022" under "claude-3-5-sonnet"); else "—".
 */
export function providerOfModel(model: string, catalogue: readonly CatalogueEntry[]): string {
  let best: CatalogueEntry | undefined;
  for (const entry of catalogue) {
    if (entry.id === model) return entry.provider || NONE;
    if (model.startsWith(entry.id) && entry.id !== '' && (!best || entry.id.length > best.id.length)) best = entry;
  }
  return best?.provider || NONE;
}

interface ModelAggregate {
  model: string | null;
  n: number;
  tokens: number;
  spent: number;
  savings: number;
}

/**
 * The signed-in user's answers per model, most requests first; none when
 * nobody is signed in. The grouping reads every answer of the user from the
 * usage index (`idx_messages_user_role_usage`), already in model order.
 */
export async function loadModelUsage(): Promise<ModelUsageRow[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const rows = await db.select<ModelAggregate>(sql`SELECT m.model_used as model, COUNT(*) as n,
      COALESCE(SUM(m.compressed_tokens), 0) as tokens, COALESCE(SUM(m.customer_charge), 0) as spent,
      COALESCE(SUM(m.customer_savings), 0) as savings
    FROM messages m
    WHERE m.user_id = ${userId} AND m.role = 'assistant' AND m.model_used IS NOT NULL AND m.model_used <> ''
    GROUP BY m.model_used ORDER BY n DESC`);
  const catalogue = await db.select<CatalogueEntry>(sql`SELECT id, provider FROM models`);
  const total = rows.reduce((sum, r) => sum + finiteOr0(r.n), 0);
  return rows.map((r) => {
    const model = r.model ? String(r.model) : '';
    const n = finiteOr0(r.n);
    return {
      model: model || NONE,
      provider: providerOfModel(model, catalogue),
      requestCount: n,
      tokens: finiteOr0(r.tokens),
      spentUsd: finiteOr0(r.spent),
      savingsUsd: finiteOr0(r.savings),
      sharePct: total > 0 ? (n / total) * 100 : 0,
    };
  });
}

/** A row as the view and the PDF write it, in the columns' order. */
export function modelUsageCells(row: ModelUsageRow, language: string, formatCost: (usd: number) => string): string[] {
  const locale = formattingLocale(language);
  return [
    row.model,
    row.provider,
    formatInteger(row.requestCount, locale),
    formatInteger(row.tokens, locale),
    formatCost(row.spentUsd),
    formatCost(row.savingsUsd),
    `${formatFixed(row.sharePct, 1, locale)} %`,
  ];
}

export const MODEL_USAGE_HEADER_KEYS = [
  'reports.models.modelHeader',
  'reports.models.providerHeader',
  'reports.models.requestCountHeader',
  'reports.models.tokensHeader',
  'reports.models.costHeader',
  'reports.models.savingsHeader',
  'reports.models.sharePctHeader',
] as const;

export async function buildModelsReportPdf(ctx: MoneyReportContext, rows: readonly ModelUsageRow[]): Promise<Uint8Array> {
  const { t } = ctx;
  const report = await createReport(ctx, t('reports.models.viewTitle'), t('reports.total.period'), t('reports.compliance.allTime'));
  const introEnd = drawParagraph(report, t('reports.models.intro'), REPORT_CONTENT_TOP, {
    fontSize: 9,
    lineHeight: 12,
    width: report.width - 2 * REPORT_MARGIN,
  });
  const y = drawSectionTitle(report, t('reports.models.modelHeader'), introEnd + 18);
  drawStripedTable(
    report,
    MODEL_USAGE_HEADER_KEYS.map((key, i) => ({
      header: t(key),
      width: i === 0 ? 130 : i === 1 ? 80 : undefined,
      align: i < 2 ? 'left' : 'right',
    })),
    rows.map((row) => modelUsageCells(row, ctx.language, ctx.formatCost)),
    y,
    { fontSize: 9, padding: 6 },
  );
  return finishReport(report, ctx);
}

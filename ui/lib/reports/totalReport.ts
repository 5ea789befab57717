// The usage report: requests, tokens, spend and savings of the period and
// the last 30 days day by day, from the dashboard snapshot.
import type { TranslationKey } from '../../i18n/translations';
import { formattingLocale } from '../../i18n/locale';
import type { DashboardSnapshot } from '../dashboardTypes';
import { finiteOr0 } from '../numbers';
import { formatFixed, formatInteger } from '../format';
import {
  createReport,
  drawParagraph,
  drawPlainTable,
  drawSectionTitle,
  drawStripedTable,
  finishReport,
  REPORT_CONTENT_TOP,
  REPORT_MUTED_RGB,
  TABLE_GAP,
  type MoneyReportContext,
} from './pdfKit';
import { periodSummary, type ReportPeriod } from './period';

/** The selector's option texts of the usage report (the compliance export's). */
export const TOTAL_PERIOD_KEYS: Readonly<Record<ReportPeriod, TranslationKey>> = {
  month: 'reports.compliance.thisMonth',
  year: 'reports.compliance.thisYear',
  total: 'reports.compliance.allTime',
};

export interface UsageSummary {
  requests: number;
  tokens: number;
  spentUsd: number;
  savingsUsd: number;
  savingsPct: number;
  /** 0 without requests. */
  avgCostPerRequestUsd: number;
  avgTokensPerRequest: number;
}

export function usageSummary(snapshot: DashboardSnapshot, period: ReportPeriod): UsageSummary {
  const s = periodSummary(snapshot, period);
  const requests = finiteOr0(s.requestCount);
  const tokens = finiteOr0(s.tokensUsed);
  const spentUsd = finiteOr0(s.customerChargeUsd);
  return {
    requests,
    tokens,
    spentUsd,
    savingsUsd: finiteOr0(s.customerSavingsUsd),
    savingsPct: finiteOr0(s.savingsPct),
    avgCostPerRequestUsd: requests > 0 ? spentUsd / requests : 0,
    avgTokensPerRequest: requests > 0 ? tokens / requests : 0,
  };
}

export interface UsageDay {
  date: string;
  requests: number;
  tokens: number;
  spentUsd: number;
  savingsUsd: number;
}

/** The last 30 days' series, whatever the period; missing numbers count 0. */
export function usageDays(snapshot: DashboardSnapshot): UsageDay[] {
  return snapshot.billing.daily30.map((d) => ({
    date: String(d.date ?? ''),
    requests: finiteOr0(d.requestCount),
    tokens: finiteOr0(d.tokensUsed),
    spentUsd: finiteOr0(d.customerChargeUsd),
    savingsUsd: finiteOr0(d.customerSavingsUsd),
  }));
}

/** One decimal, a space and "%", in the locale's format. */
export function formatSavingsPct(pct: number, language: string): string {
  return `${formatFixed(pct, 1, formattingLocale(language))} %`;
}

export async function buildTotalReportPdf(
  ctx: MoneyReportContext,
  snapshot: DashboardSnapshot,
  period: ReportPeriod,
): Promise<Uint8Array> {
  const { t, formatCost } = ctx;
  const locale = formattingLocale(ctx.language);
  const report = await createReport(ctx, t('reports.total.viewTitle'), t('reports.total.period'), t(TOTAL_PERIOD_KEYS[period]));
  const s = usageSummary(snapshot, period);

  let y = drawSectionTitle(report, t('reports.total.summary'), REPORT_CONTENT_TOP);
  y = drawPlainTable(
    report,
    [
      [t('reports.total.totalRequests'), formatInteger(s.requests, locale)],
      [t('reports.total.totalTokens'), formatInteger(s.tokens, locale)],
      [t('reports.total.totalSpent'), formatCost(s.spentUsd)],
      [t('reports.total.totalSavings'), formatCost(s.savingsUsd)],
      [t('reports.total.savingsPct'), formatSavingsPct(s.savingsPct, ctx.language)],
      [t('reports.total.avgCostPerRequest'), formatCost(s.avgCostPerRequestUsd)],
      [t('reports.total.avgTokensPerRequest'), formatInteger(s.avgTokensPerRequest, locale)],
    ],
    y,
    280,
  );
  y += TABLE_GAP;

  const days = usageDays(snapshot);
  if (days.length === 0) {
    drawParagraph(report, `${t('reports.total.breakdown')} — —`, y, {
      fontSize: 10,
      fontStyle: 'italic',
      color: REPORT_MUTED_RGB,
      lineHeight: 12,
    });
  } else {
    y = drawSectionTitle(report, t('reports.total.breakdown'), y);
    drawStripedTable(
      report,
      [
        { header: t('reports.total.date'), width: 130 },
        { header: t('reports.total.requestCount'), align: 'right' },
        { header: t('reports.total.tokensUsed'), align: 'right' },
        { header: t('reports.total.spent'), align: 'right' },
        { header: t('reports.total.savings'), align: 'right' },
      ],
      days.map((d) => [
        d.date,
        formatInteger(d.requests, locale),
        formatInteger(d.tokens, locale),
        formatCost(d.spentUsd),
        formatCost(d.savingsUsd),
      ]),
      y,
      { fontSize: 9, padding: 6 },
    );
  }
  return finishReport(report, ctx);
}

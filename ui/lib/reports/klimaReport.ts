// The climate report: the period's tokens and requests and the account's
// footprint, from the dashboard snapshot, on screen and as PDF.
import type { TranslationKey } from '../../i18n/translations';
import type { DashboardSnapshot, EnvironmentFootprint } from '../dashboardTypes';
import { finiteOr0 } from '../numbers';
import { autoScaleUnit, formatInteger, type ScaleBaseUnit, type ScaledValue } from '../format';
import {
  addReportPage,
  createReport,
  drawParagraph,
  drawPlainTable,
  drawSectionTitle,
  drawStripedTable,
  finishReport,
  REPORT_CONTENT_TOP,
  REPORT_MARGIN,
  TABLE_GAP,
  type ReportContext,
} from './pdfKit';
import { periodSummary, type ReportPeriod } from './period';

/** The selector's option texts of the climate report. */
export const KLIMA_PERIOD_KEYS: Readonly<Record<ReportPeriod, TranslationKey>> = {
  month: 'reports.klima.thisMonth',
  year: 'reports.klima.thisYear',
  total: 'reports.klima.allTime',
};

/** The period's tokens used and requests, in nb-NO digit grouping whatever the language. */
export function klimaSummary(snapshot: DashboardSnapshot, period: ReportPeriod): { tokensUsed: string; requestCount: string } {
  const s = periodSummary(snapshot, period);
  return { tokensUsed: formatInteger(finiteOr0(s.tokensUsed), 'nb-NO'), requestCount: formatInteger(finiteOr0(s.requestCount), 'nb-NO') };
}

export interface KlimaBreakdownRow {
  labelKey: TranslationKey;
  scaled: ScaledValue;
  raw: number;
  baseUnit: ScaleBaseUnit;
}

const BREAKDOWN: readonly (readonly [TranslationKey, keyof EnvironmentFootprint, ScaleBaseUnit])[] = [
  ['reports.klima.energy', 'energyKwh', 'kWh'],
  ['reports.klima.co2', 'co2Kg', 'kg'],
  ['reports.klima.water', 'waterLiters', 'L'],
  ['reports.klima.gpu', 'gpuHours', 'h'],
  ['reports.klima.area', 'datacenterAreaM2', 'm²'],
];

/** The five footprint rows, the same for every period. */
export function klimaBreakdown(environment: EnvironmentFootprint): KlimaBreakdownRow[] {
  return BREAKDOWN.map(([labelKey, field, baseUnit]) => {
    const raw = finiteOr0(environment[field]);
    return { labelKey, scaled: autoScaleUnit(raw, baseUnit), raw, baseUnit };
  });
}

/** The scaled value, a space and its unit ("3.50 Wh"). */
export function formatScaledValue(scaled: ScaledValue): string {
  return `${scaled.value} ${scaled.unit}`;
}

/** The raw value with three decimals in exponential notation and the base unit ("3.500e-3 kWh"). */
export function formatSiBase(row: KlimaBreakdownRow): string {
  return `${row.raw.toExponential(3)} ${row.baseUnit}`;
}

/** Beyond this the methodology goes to a new page. */
const METHODOLOGY_LIMIT_Y = 700;

export interface KlimaPdfOptions {
  /** Where the content starts; the header's end by default. */
  startY?: number;
}

export async function buildKlimaReportPdf(
  ctx: ReportContext,
  snapshot: DashboardSnapshot,
  period: ReportPeriod,
  options: KlimaPdfOptions = {},
): Promise<Uint8Array> {
  const { t } = ctx;
  const report = await createReport(ctx, t('reports.klima.viewTitle'), t('reports.klima.period'), t(KLIMA_PERIOD_KEYS[period]));
  const summary = klimaSummary(snapshot, period);

  let y = drawSectionTitle(report, t('reports.klima.summary'), options.startY ?? REPORT_CONTENT_TOP);
  y = drawPlainTable(
    report,
    [
      [t('reports.klima.tokensUsed'), summary.tokensUsed],
      [t('reports.klima.requestCount'), summary.requestCount],
    ],
    y,
    200,
  );

  y = drawSectionTitle(report, t('reports.klima.breakdown'), y + TABLE_GAP);
  y = drawStripedTable(
    report,
    [
      { header: t('reports.klima.breakdown'), width: 200 },
      { header: 'Verdi', align: 'right' },
      { header: 'SI-base', align: 'right', muted: true },
    ],
    klimaBreakdown(snapshot.environment).map((row) => [t(row.labelKey), formatScaledValue(row.scaled), formatSiBase(row)]),
    y,
    { fontSize: 10, padding: 8 },
  );

  y += TABLE_GAP;
  if (y > METHODOLOGY_LIMIT_Y) y = addReportPage(report);
  drawSectionTitle(report, t('reports.klima.methodology'), y);
  drawParagraph(report, t('reports.klima.methodologyText'), y + 16, {
    fontSize: 9,
    lineHeight: 12,
    width: report.width - 2 * REPORT_MARGIN,
  });
  return finishReport(report, ctx);
}

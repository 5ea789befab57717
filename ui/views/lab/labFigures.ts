// What the lab view computes before it draws: the model override's list and
// its fixed-width price rows, the chart's rows and colours, the metric and
// duration texts, and the run's JSON export.
import { pad } from '../../lab/helpers';
import { formatFixed, formatInteger } from '../../lib/format';
import type { LabRunOutcome, LabTestChartPoint, LabTestDefinition } from '../../lib/labTypes';
import type { StoreModel } from '../../store/modelStore';

export const PROVIDER_COLUMN_WIDTH = 11;
export const NAME_COLUMN_WIDTH = 30;
export const PRICE_COLUMN_WIDTH = 9;

/** A price per 1,000 tokens: null or 0 as "—"; from 0.01 "$" with 4 decimals, from 0.001 with 5, below with 6. */
export function formatLabPrice(price: number | null | undefined): string {
  if (price === null || price === undefined || price === 0) return '—';
  const decimals = price >= 0.01 ? 4 : price >= 0.001 ? 5 : 6;
  return `$${price.toFixed(decimals)}`;
}

/** The four columns: each text cut to its width and padded, the two prices right-aligned. */
function priceColumns(provider: string, name: string, input: string, output: string): string {
  return [
    pad(provider.slice(0, PROVIDER_COLUMN_WIDTH), PROVIDER_COLUMN_WIDTH),
    pad(name.slice(0, NAME_COLUMN_WIDTH), NAME_COLUMN_WIDTH),
    pad(input, PRICE_COLUMN_WIDTH, true),
    pad(output, PRICE_COLUMN_WIDTH, true),
  ].join('  ');
}

/** The override list's row of one model: provider, name (the id when it has none), input and output price per 1K. */
export function formatModelPriceRow(model: Pick<StoreModel, 'id' | 'name' | 'provider' | 'inputPricePer1k' | 'outputPricePer1k'>): string {
  return priceColumns(model.provider, model.name || model.id, formatLabPrice(model.inputPricePer1k), formatLabPrice(model.outputPricePer1k));
}

/** The list's heading row, laid out as the price rows; the same in every language. */
export const MODEL_PRICE_HEADING = priceColumns('PROVIDER', 'MODEL', 'INPUT/1K', 'OUTPUT/1K');

/** The models a run may be billed against (the store's available ones), by provider name, then name (the id when none). */
export function overrideModels(available: readonly StoreModel[], collator: Intl.Collator): StoreModel[] {
  return [...available].sort(
    (a, b) => collator.compare(a.provider, b.provider) || collator.compare(a.name || a.id, b.name || b.id),
  );
}

/** One row of the chart: its x and one member per series that has a point there. */
export interface ChartRow {
  x: number;
  [series: string]: number;
}

/**
 * The points as one row per x, sorted by x, a later point of a series at
 * the same x replacing the earlier; and the series in the order they first
 * appear.
 */
export function chartRows(points: readonly LabTestChartPoint[]): { rows: ChartRow[]; series: string[] } {
  const byX = new Map<number, ChartRow>();
  const series: string[] = [];
  for (const p of points) {
    if (!series.includes(p.series)) series.push(p.series);
    let row = byX.get(p.x);
    if (!row) {
      row = { x: p.x };
      byX.set(p.x, row);
    }
    row[p.series] = p.y;
  }
  return { rows: [...byX.values()].sort((a, b) => a.x - b.x), series };
}

const NAMED_SERIES_COLOURS: Readonly<Record<string, string>> = {
  original: '#f85149',
  compressed: '#3fb950',
  recall: '#00b4d8',
};
const SERIES_COLOUR_CYCLE = ['#00b4d8', '#3fb950', '#d29922', '#f85149'] as const;

/** The line colour of a series at `position` among the chart's series. */
export function seriesColour(series: string, position: number): string {
  return Object.hasOwn(NAMED_SERIES_COLOURS, series)
    ? NAMED_SERIES_COLOURS[series]!
    : SERIES_COLOUR_CYCLE[position % SERIES_COLOUR_CYCLE.length]!;
}

export interface ChartTheme {
  grid: string;
  axis: string;
  tooltipBackground: string;
  tooltipText: string;
}

export const CHART_THEMES: Readonly<Record<'dark' | 'light', ChartTheme>> = {
  dark: { grid: '#21262d', axis: '#7d8590', tooltipBackground: '#161b22', tooltipText: '#e6edf3' },
  light: { grid: '#d0d7de', axis: '#656d76', tooltipBackground: '#fff', tooltipText: '#1f2328' },
};

/** Integers with the locale's digit grouping, other numbers with 6 decimals; then a space and the unit when there is one. */
export function formatMetricValue(value: number, unit: string | undefined, locale: string): string {
  const number = Number.isInteger(value) ? formatInteger(value, locale) : formatFixed(value, 6, locale);
  return unit ? `${number} ${unit}` : number;
}

/** Milliseconds as seconds with two decimals in the locale's format, and "s". */
export function formatSeconds(ms: number, locale: string): string {
  return `${formatFixed(ms / 1000, 2, locale)}s`;
}

/** The exported run, its members in this order. */
export interface LabRunExport {
  testId: string;
  testName: string;
  /** The time of the export, ISO-8601 UTC. */
  runAt: string;
  ok: boolean;
  /** The English verdict; "" for a run without one. */
  verdict: string;
  durationMs: number;
  metrics: { name: string; value: number; unit: string | null }[];
  chart: LabTestChartPoint[];
  output: string;
}

/** The export of a finished run of the shown test at `now`: the file's name and its text (two-space indent). */
export function labRunExport(def: LabTestDefinition, outcome: LabRunOutcome, now: Date): { name: string; text: string } {
  const file: LabRunExport = {
    testId: def.id,
    testName: def.name,
    runAt: now.toISOString(),
    ok: outcome.ok,
    verdict: outcome.verdict ?? '',
    durationMs: outcome.durationMs,
    metrics: (outcome.metrics ?? []).map((m) => ({ name: m.name, value: m.value, unit: m.unit ?? null })),
    chart: (outcome.chart ?? []).map((p) => ({ series: p.series, x: p.x, y: p.y })),
    output: outcome.output,
  };
  return { name: `lab-${def.id}-${now.getTime()}.json`, text: JSON.stringify(file, null, 2) };
}

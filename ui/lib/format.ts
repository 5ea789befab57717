// Number formatting for the footprint and token figures: a unit scaler, a
// compact counter, whole, fixed-decimal and short decimal numbers for a
// locale, a running time, and the easing of the count-up animation. The rows and roundings are fixed, so
// they are written out here rather than taken from a formatting library.

/** 0 gives "0"; from 100 no decimals, from 10 one, below 10 two; a point as separator, the sign kept. */
export function formatScaledNumber(v: number): string {
  if (v === 0) return '0';
  const a = Math.abs(v);
  return v.toFixed(a >= 100 ? 0 : a >= 10 ? 1 : 2);
}

export type ScaleBaseUnit = 'kWh' | 'kg' | 'L' | 'h' | 'm²';

/** [smallest absolute value, shown unit, factor], first match wins; the last row takes the rest. */
type ScaleRow = readonly [number, string, number];

const SCALE_ROWS: Readonly<Record<ScaleBaseUnit, readonly ScaleRow[]>> = {
  // Energy switches to Wh below 0.1 kWh, not below 1.
  kWh: [
    [0.1, 'kWh', 1],
    [0.001, 'Wh', 1_000],
    [0.000001, 'mWh', 1_000_000],
    [0, 'µWh', 1_000_000_000],
  ],
  kg: [
    [1, 'kg', 1],
    [0.001, 'g', 1_000],
    [0.000001, 'mg', 1_000_000],
    [0, 'µg', 1_000_000_000],
  ],
  L: [
    [1, 'L', 1],
    [0.001, 'mL', 1_000],
    [0, 'µL', 1_000_000],
  ],
  // Whole hours are "t" in every language.
  h: [
    [1, 't', 1],
    [1 / 60, 'min', 60],
    [1 / 3600, 's', 3_600],
    [0, 'ms', 3_600_000],
  ],
  'm²': [
    [1, 'm²', 1],
    [0.0001, 'cm²', 10_000],
    [0.000001, 'mm²', 1_000_000],
    [0, 'µm²', 1_000_000_000_000],
  ],
};

/** A figure and the unit it is shown in. */
export interface ScaledValue {
  value: string;
  unit: string;
}

/**
 * `v` in the unit of the first matching row of its kind; a value that is not
 * a finite number, or 0, gives "0" in the base unit.
 */
export function autoScaleUnit(v: number, unit: ScaleBaseUnit): ScaledValue {
  if (!Number.isFinite(v) || v === 0) return { value: '0', unit };
  const a = Math.abs(v);
  const rows = SCALE_ROWS[unit];
  const row = rows.find(([min]) => a >= min) ?? rows[rows.length - 1]!;
  return { value: formatScaledNumber(v * row[2]), unit: row[1] };
}

/** Whole below 1,000, else one decimal with K, M or B; the separator is always a comma (1,500 gives "1,5K"). */
export function formatCompactNumber(v: number): string {
  if (!Number.isFinite(v)) return '0';
  const a = Math.abs(v);
  if (a < 1_000) return String(Math.round(v));
  const [divisor, suffix] = a < 1_000_000 ? [1_000, 'K'] : a < 1_000_000_000 ? [1_000_000, 'M'] : [1_000_000_000, 'B'];
  return (v / divisor).toFixed(1).replace('.', ',') + suffix;
}

const formatters = new Map<string, Intl.NumberFormat>();

/** The locale's format with between `minDecimals` and `maxDecimals` decimals (exactly `minDecimals` without a maximum). */
function numberFormat(locale: string, minDecimals: number, maxDecimals = minDecimals): Intl.NumberFormat {
  const key = `${locale}|${minDecimals}|${maxDecimals}`;
  let format = formatters.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, { minimumFractionDigits: minDecimals, maximumFractionDigits: maxDecimals });
    formatters.set(key, format);
  }
  return format;
}

/** `v` rounded to a whole number with the locale's digit grouping. */
export function formatInteger(v: number, locale = 'nb-NO'): string {
  // `|| 0` keeps -0.4 from showing as "-0".
  return numberFormat(locale, 0).format(Math.round(v) || 0);
}

/** `v` with exactly `decimals` decimals in the locale's format. */
export function formatFixed(v: number, decimals: number, locale = 'nb-NO'): string {
  return numberFormat(locale, decimals).format(v);
}

/**
 * `v` rounded to at most `maxDecimals` decimals, without trailing zeros, in
 * the locale's format: 12.5 gives "12,5" in nb-NO and "12.5" in en-US.
 */
export function formatDecimal(v: number, maxDecimals: number, locale: string): string {
  // `|| 0` keeps a value that rounds to zero from showing as "-0".
  return numberFormat(locale, 0, maxDecimals).format(Number(v.toFixed(maxDecimals)) || 0);
}

/** A running time: whole seconds and "s" below a minute ("7s"), minutes, ":" and two-digit seconds from a minute on ("1:05"). */
export function formatElapsed(elapsedMs: number): string {
  const seconds = Math.max(0, Math.floor(elapsedMs / 1000));
  if (seconds < 60) return `${seconds}s`;
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

export const COUNT_UP_DURATION_MS = 1200;

/** Ease-out cubic: 1 − (1 − p)³ for p from 0 to 1. */
export function easeOutCubic(p: number): number {
  return 1 - (1 - p) ** 3;
}

/**
 * The value a count-up shows `elapsedMs` after it started from `start`
 * towards `target`; exactly the target from `durationMs` on.
 */
export function countUpValue(
  start: number,
  target: number,
  elapsedMs: number,
  durationMs = COUNT_UP_DURATION_MS,
): number {
  const p = durationMs > 0 ? Math.min(1, Math.max(0, elapsedMs / durationMs)) : 1;
  return p === 1 ? target : start + (target - start) * easeOutCubic(p);
}

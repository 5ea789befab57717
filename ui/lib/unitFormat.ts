// The number formatters of the footprint and token figures: the unit scaler
// (kWh down to µWh and the like), and whole and fixed numbers for a locale
// (not a finite number counts 0; -0 is 0, where Intl would write "-0").
import { finiteOr0 } from './numbers';

export type BaseUnit = 'kWh' | 'kg' | 'L' | 'h' | 'm²';

export interface ScaledValue {
  value: string;
  unit: string;
}

/** 0 is "0"; from 100 no decimals, from 10 one, below two; a point as decimal mark, the sign kept. */
export function formatScaledNumber(v: number): string {
  if (v === 0) return '0';
  const a = Math.abs(v);
  return v.toFixed(a >= 100 ? 0 : a >= 10 ? 1 : 2);
}

/** Rows of [from this absolute value on, shown unit, factor], largest first; the last row catches the rest. */
const SCALES: Record<BaseUnit, readonly (readonly [number, string, number])[]> = {
  kWh: [[0.1, 'kWh', 1], [0.001, 'Wh', 1e3], [0.000001, 'mWh', 1e6], [0, 'µWh', 1e9]],
  kg: [[1, 'kg', 1], [0.001, 'g', 1e3], [0.000001, 'mg', 1e6], [0, 'µg', 1e9]],
  L: [[1, 'L', 1], [0.001, 'mL', 1e3], [0, 'µL', 1e6]],
  // Whole hours are "t" in every language.
  h: [[1, 't', 1], [1 / 60, 'min', 60], [1 / 3600, 's', 3600], [0, 'ms', 3_600_000]],
  'm²': [[1, 'm²', 1], [0.0001, 'cm²', 1e4], [0.000001, 'mm²', 1e6], [0, 'µm²', 1e12]],
};

/** The value in the unit that suits its size; not a finite number, or 0, is "0" in the base unit. */
export function autoScaleUnit(v: number, unit: BaseUnit): ScaledValue {
  if (!Number.isFinite(v) || v === 0) return { value: '0', unit };
  const a = Math.abs(v);
  const rows = SCALES[unit];
  const [, shown, factor] = rows.find(([from]) => a >= from) ?? rows[rows.length - 1]!;
  return { value: formatScaledNumber(v * factor), unit: shown };
}

/** v rounded to a whole number, with the locale's digit grouping. */
export function formatInteger(v: number, locale = 'nb-NO'): string {
  return (Math.round(finiteOr0(v)) || 0).toLocaleString(locale, { maximumFractionDigits: 0 });
}

/** v with exactly n decimals in the locale's format. */
export function formatFixed(v: number, n: number, locale = 'nb-NO'): string {
  return finiteOr0(v).toLocaleString(locale, { minimumFractionDigits: n, maximumFractionDigits: n });
}

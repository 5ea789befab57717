// The green AI view's figures as pure rules: the footprint of the user's
// own saved tokens, the yearly footprint of the simulator's traffic, their
// everyday equivalents, the servers spared, and how each figure is written.
import type { GreenAiFormulas } from '../../lib/dashboardTypes';
import { formatFixed, formatInteger } from '../../lib/format';

export const SIMULATOR_DEFAULT_REQUESTS_PER_DAY = 10_000;
export const SIMULATOR_DEFAULT_TOKENS_PER_REQUEST = 4_000;
export const REQUESTS_PER_DAY_RANGE = { min: 100, max: 1_000_000, step: 100 } as const;
export const TOKENS_PER_REQUEST_RANGE = { min: 100, max: 32_000, step: 100 } as const;

export const EQUIVALENCE_CONSTANTS = {
  kgCo2PerCarYear: 1464,
  kWhPerHomeMonth: 1333,
  kgCo2PerOsloBergenFlight: 50,
  litersPerShower: 70,
  kWhPerEvFullCharge: 75,
  kWhPerPhoneCharge: 0.012,
  gCo2PerCarKm: 122,
  halfLitreBottlesPerLiter: 2,
} as const;

export type GreenAiMode = 'personal' | 'scale';

/** The four figures the hero, the impact cards and the equivalents show. */
export interface FootprintSet {
  kwh: number;
  waterL: number;
  co2Kg: number;
  trees: number;
}

export interface PersonalFootprint extends FootprintSet {
  tokens: number;
}

export interface ScaleFootprint extends FootprintSet {
  /** Tokens saved a year. */
  tokensSaved: number;
  serversSaved: number;
  /** The traffic's energy a year without compression. */
  withoutKwh: number;
}

/** What the user's saved tokens spared; `trees` are tree-years of CO2 uptake. */
export function personalFootprint(tokensSaved: number, f: GreenAiFormulas): PersonalFootprint {
  return {
    tokens: tokensSaved,
    kwh: tokensSaved / f.tokensPerKwh,
    waterL: tokensSaved / f.tokensPerLiterWater,
    co2Kg: tokensSaved / f.tokensPerKgCo2,
    trees: tokensSaved / f.tokensPerTreePerYear,
  };
}

/** A year of the simulator's traffic at the service's average compression. */
export function scaleFootprint(requestsPerDay: number, tokensPerRequest: number, f: GreenAiFormulas): ScaleFootprint {
  const daily = requestsPerDay * tokensPerRequest;
  const saved = daily * f.compressionRatioDefault * 365;
  return {
    tokensSaved: saved,
    kwh: saved / f.tokensPerKwh,
    waterL: saved / f.tokensPerLiterWater,
    co2Kg: saved / f.tokensPerKgCo2,
    trees: saved / f.tokensPerTreePerYear,
    serversSaved: saved / f.tokensPerServerUnit,
    withoutKwh: (daily * 365) / f.tokensPerKwh,
  };
}

export interface Equivalents {
  cars: number;
  homes: number;
  flights: number;
  showers: number;
  bottles: number;
  evCharges: number;
  phoneCharges: number;
  carKm: number;
}

export function equivalents(s: FootprintSet): Equivalents {
  const c = EQUIVALENCE_CONSTANTS;
  return {
    cars: s.co2Kg / c.kgCo2PerCarYear,
    homes: s.kwh / c.kWhPerHomeMonth,
    flights: s.co2Kg / c.kgCo2PerOsloBergenFlight,
    showers: s.waterL / c.litersPerShower,
    bottles: s.waterL * c.halfLitreBottlesPerLiter,
    evCharges: s.kwh / c.kWhPerEvFullCharge,
    phoneCharges: s.kwh / c.kWhPerPhoneCharge,
    carKm: (s.co2Kg * 1000) / c.gCo2PerCarKm,
  };
}

/** The compression as a whole percentage (91 by default). */
export const compressionPct = (f: GreenAiFormulas): number => Math.round(f.compressionRatioDefault * 100);

/** How many of the figure's servers the simulator's traffic spares, whole and at most all of them. */
export const sparedServers = (scale: ScaleFootprint, f: GreenAiFormulas): number =>
  Math.min(f.serversPerFigure, Math.max(0, Math.round(scale.serversSaved)));

/** The hero's CO2 figure: a trace in grams without the unit text, else kilograms with fewer decimals as it grows. */
export function heroCo2(co2Kg: number, locale: string): { text: string; withUnit: boolean } {
  if (co2Kg > 0 && co2Kg < 0.01) return { text: `${formatFixed(co2Kg * 1000, 1, locale)} g`, withUnit: false };
  return { text: formatFixed(co2Kg, co2Kg < 1 ? 3 : co2Kg < 100 ? 2 : 1, locale), withUnit: true };
}

/** The trees figure: exponential when tiny, more decimals the smaller it is, whole from 100. */
export function treesText(t: number, locale: string): string {
  const a = Math.abs(t);
  if (t === 0) return '0';
  if (a < 0.0001) return t.toExponential(2);
  if (a < 0.01) return t.toFixed(4);
  if (a < 1) return t.toFixed(3);
  if (a < 100) return t.toFixed(2);
  return formatInteger(t, locale);
}

export interface MetricValue {
  value: string;
  unit: string;
}

/** The four personal cards: energy, water, CO2 and tree-years, in a smaller unit below a threshold. */
export function personalCards(p: PersonalFootprint, locale: string): Record<'energy' | 'water' | 'co2' | 'trees', MetricValue> {
  return {
    energy:
      p.kwh < 0.001
        ? { value: formatFixed(p.kwh * 1_000_000, 2, locale), unit: 'mWh' }
        : { value: formatFixed(p.kwh, 4, locale), unit: 'kWh' },
    water:
      p.waterL < 0.01
        ? { value: formatFixed(p.waterL * 1000, 1, locale), unit: 'mL' }
        : { value: formatFixed(p.waterL, 3, locale), unit: 'L' },
    co2:
      p.co2Kg < 0.001
        ? { value: formatFixed(p.co2Kg * 1000, 2, locale), unit: 'g' }
        : { value: formatFixed(p.co2Kg, 4, locale), unit: 'kg' },
    trees: { value: formatFixed(p.trees, p.trees < 0.01 ? 4 : 3, locale), unit: '' },
  };
}

export interface ComparisonBar {
  kwh: number;
  widthPct: number;
}

/** Energy a year without and with compression; the first is full width, the second at least 2 %. */
export function comparisonBars(scale: ScaleFootprint): { without: ComparisonBar; with: ComparisonBar } {
  const withKwh = scale.withoutKwh - scale.kwh;
  return {
    without: { kwh: scale.withoutKwh, widthPct: 100 },
    with: { kwh: withKwh, widthPct: Math.max(2, (withKwh / Math.max(scale.withoutKwh, 1)) * 100) },
  };
}

/** The unit of the comparison bars, the same in every language. */
export const COMPARISON_UNIT = 'kWh / år';

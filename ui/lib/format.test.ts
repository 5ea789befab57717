import { describe, expect, it } from 'vitest';
import {
  autoScaleUnit,
  countUpValue,
  formatCompactNumber,
  formatDecimal,
  formatElapsed,
  formatFixed,
  formatInteger,
  formatScaledNumber,
  type ScaleBaseUnit,
} from './format';
import { formattingLocale } from '../i18n/locale';
import { currencyFormat } from './money';

describe('formatScaledNumber', () => {
  it.each([
    [0, '0'],
    [123.456, '123'],
    [100, '100'],
    [12.34, '12.3'],
    [10, '10.0'],
    [9.876, '9.88'],
    [0.5, '0.50'],
    [-2, '-2.00'],
    [-150.4, '-150'],
  ])('%s gives %s', (v, expected) => {
    expect(formatScaledNumber(v)).toBe(expected);
  });
});

describe('autoScaleUnit', () => {
  it.each<[number, ScaleBaseUnit, string, string]>([
    [0.5, 'kWh', '0.50', 'kWh'],
    [0.1, 'kWh', '0.10', 'kWh'],
    [0.05, 'kWh', '50.0', 'Wh'],
    [0.001, 'kWh', '1.00', 'Wh'],
    [0.0005, 'kWh', '500', 'mWh'],
    [0.0000005, 'kWh', '500', 'µWh'],
    [2, 'kg', '2.00', 'kg'],
    [-0.002, 'kg', '-2.00', 'g'],
    [0.0000042, 'kg', '4.20', 'mg'],
    [0.0000001, 'kg', '100', 'µg'],
    [1.5, 'L', '1.50', 'L'],
    [0.018, 'L', '18.0', 'mL'],
    [0.0005, 'L', '500', 'µL'],
    [2.5, 'h', '2.50', 't'],
    [0.5, 'h', '30.0', 'min'],
    [0.01, 'h', '36.0', 's'],
    [0.0001, 'h', '360', 'ms'],
    [3, 'm²', '3.00', 'm²'],
    [0.0005, 'm²', '5.00', 'cm²'],
    [0.00005, 'm²', '50.0', 'mm²'],
    [5e-10, 'm²', '500', 'µm²'],
    [Number.NaN, 'kWh', '0', 'kWh'],
    [Number.POSITIVE_INFINITY, 'kg', '0', 'kg'],
    [0, 'h', '0', 'h'],
  ])('%s %s gives %s %s', (v, unit, value, shownUnit) => {
    expect(autoScaleUnit(v, unit)).toEqual({ value, unit: shownUnit });
  });
});

describe('formatCompactNumber', () => {
  it.each([
    [999.6, '1000'],
    [-0.4, '0'],
    [42, '42'],
    [1_000, '1,0K'],
    [1_500, '1,5K'],
    [-1_500, '-1,5K'],
    [2_000_000, '2,0M'],
    [3_200_000_000, '3,2B'],
    [Number.NaN, '0'],
    [Number.NEGATIVE_INFINITY, '0'],
  ])('%s gives %s', (v, expected) => {
    expect(formatCompactNumber(v)).toBe(expected);
  });
});

describe('locale numbers', () => {
  // Intl writes Norwegian groups with a no-break space and the minus as U+2212.
  it.each([
    [formatInteger(1234567.6), '1\u00a0234\u00a0568'],
    [formatInteger(1234567.6, 'en-US'), '1,234,568'],
    [formatInteger(-0.4), '0'],
    [formatFixed(1234.5, 2), '1\u00a0234,50'],
    [formatFixed(1234.5, 2, 'en-US'), '1,234.50'],
    [formatFixed(-0.126, 2, 'nb-NO'), '\u22120,13'],
    [formatFixed(7, 0, 'en-US'), '7'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe('countUpValue', () => {
  it.each([
    ['the start at 0 ms', 0, 100, 0],
    ['eased at a quarter', 300, 100, 100 * (1 - 0.75 ** 3)],
    ['eased at half time', 600, 100, 87.5],
    ['the target at the end', 1200, 100, 100],
    ['the target after the end', 5000, 100, 100],
  ])('%s', (_what, elapsed, target, expected) => {
    expect(countUpValue(0, target, elapsed)).toBeCloseTo(expected, 10);
  });

  it('counts down from the shown value, and a zero duration lands at once', () => {
    expect(countUpValue(80, 20, 600)).toBeCloseTo(80 - 60 * 0.875, 10);
    expect(countUpValue(80, 20, 0, 0)).toBe(20);
  });
});

// The footprint figures as the climate report shows them.
describe('autoScaleUnit', () => {
  it.each<[number, ScaleBaseUnit, string, string]>([
    [0.05, 'kWh', '50.0', 'Wh'],
    [0.5, 'kWh', '0.50', 'kWh'],
    [0.1, 'kWh', '0.10', 'kWh'],
    [0.0035, 'kWh', '3.50', 'Wh'],
    [0.0000005, 'kWh', '500', 'µWh'],
    [13286, 'kWh', '13286', 'kWh'],
    [2.5, 'h', '2.50', 't'],
    [0.01, 'h', '36.0', 's'],
    [0.5, 'h', '30.0', 'min'],
    [0.0001, 'h', '360', 'ms'],
    [0.00005, 'm²', '50.0', 'mm²'],
    [0.00000625, 'm²', '6.25', 'mm²'],
    [0.0000000001, 'm²', '100', 'µm²'],
    [0.5, 'L', '500', 'mL'],
    [0.0000002, 'L', '0.20', 'µL'],
    [-0.002, 'kg', '-2.00', 'g'],
    [0, 'kg', '0', 'kg'],
    [Number.NaN, 'kWh', '0', 'kWh'],
    [Number.POSITIVE_INFINITY, 'L', '0', 'L'],
  ])('%s %s is %s %s', (v, unit, value, shown) => {
    expect(autoScaleUnit(v, unit)).toEqual({ value, unit: shown });
  });

  it('writes 0 plainly and by size otherwise', () => {
    expect([0, 150, 15, 1.5, -150].map(formatScaledNumber)).toEqual(['0', '150', '15.0', '1.50', '-150']);
  });
});

describe('locale formatters', () => {
  it.each([
    [1234567.4, 'nb-NO', '1\u00a0234\u00a0567'],
    [1234567.5, 'en-US', '1,234,568'],
    [-0.2, 'en-US', '0'],
    [Number.NaN, 'nb-NO', '0'],
  ])('formatInteger(%s, %s) is %s', (v, locale, text) => {
    expect(formatInteger(v, locale)).toBe(text);
  });

  it.each([
    [25.44, 1, 'nb-NO', '25,4'],
    [25.45, 1, 'en-US', '25.5'],
    [3.333, 2, 'en-US', '3.33'],
    [1234.5, 2, 'nb-NO', '1\u00a0234,50'],
  ])('formatFixed(%s, %s, %s) is %s', (v, n, locale, text) => {
    expect(formatFixed(v, n, locale)).toBe(text);
  });
});

// One way of writing numbers per language: the language's culture wherever
// the figure's form is free (groups and decimal mark of nb-NO or en-US); the
// fixed forms keep theirs in both (money with "." and no groups, the compact
// counter with ",", the scaled units with ".").
describe('numbers per language', () => {
  const money = (language: string) => currencyFormat({ currency: 'nok', language, usdToNokRate: 10 }).formatCostPrecise;
  it.each([
    ['en', 'a whole number', (l: string) => formatInteger(1234567, l), '1,234,567'],
    ['nb', 'a whole number', (l: string) => formatInteger(1234567, l), '1\u00a0234\u00a0567'],
    ['en', 'fixed decimals', (l: string) => formatFixed(1234.5, 2, l), '1,234.50'],
    ['nb', 'fixed decimals', (l: string) => formatFixed(1234.5, 2, l), '1\u00a0234,50'],
    ['en', 'up to four decimals', (l: string) => formatDecimal(37.5, 4, l), '37.5'],
    ['nb', 'up to four decimals', (l: string) => formatDecimal(37.5, 4, l), '37,5'],
    ['nb', 'up to four decimals, cut', (l: string) => formatDecimal(33.333333, 4, l), '33,3333'],
    ['nb', 'up to four decimals, whole', (l: string) => formatDecimal(40, 4, l), '40'],
    ['nb', 'a tiny value', (l: string) => formatDecimal(-0.00004, 4, l), '0'],
    ['en', 'money (fixed: "." and no groups)', () => money('en')(0.68146), '6.8146 kr'],
    ['nb', 'money (fixed: "." and no groups)', () => money('nb')(0.68146), '6.8146 kr'],
    ['en', 'the compact counter (fixed: ",")', () => formatCompactNumber(180_300), '180,3K'],
    ['nb', 'the compact counter (fixed: ",")', () => formatCompactNumber(180_300), '180,3K'],
    ['nb', 'a scaled unit (fixed: ".")', () => autoScaleUnit(0.05, 'kWh').value, '50.0'],
  ])('%s: %s', (language, _what, write, text) => {
    expect(write(formattingLocale(language))).toBe(text);
  });

  it.each([
    [0, '0s'],
    [7_999, '7s'],
    [59_999, '59s'],
    [60_000, '1:00'],
    [65_000, '1:05'],
    [3_725_000, '62:05'],
    [-5, '0s'],
  ])('a running time of %d ms reads %s', (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });
});

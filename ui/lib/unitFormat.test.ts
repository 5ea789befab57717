// The unit scaler and the locale number formatters.
import { describe, expect, it } from 'vitest';
import { autoScaleUnit, formatFixed, formatInteger, formatScaledNumber, type BaseUnit } from './unitFormat';

describe('autoScaleUnit', () => {
  it.each<[number, BaseUnit, string, string]>([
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

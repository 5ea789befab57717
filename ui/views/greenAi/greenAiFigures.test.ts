// The green AI figures with the default formulas: the simulator's year,
// the personal footprint, the servers spared, and how each figure is written.
import { describe, expect, it } from 'vitest';
import { DEFAULT_FORMULAS } from '../../lib/dashboardService';
import {
  comparisonBars,
  compressionPct,
  equivalents,
  heroCo2,
  personalCards,
  personalFootprint,
  scaleFootprint,
  SIMULATOR_DEFAULT_REQUESTS_PER_DAY,
  SIMULATOR_DEFAULT_TOKENS_PER_REQUEST,
  sparedServers,
  treesText,
} from './greenAiFigures';

const f = DEFAULT_FORMULAS;

describe('the simulator', () => {
  it('turns 10,000 requests of 4,000 tokens a day into a year of savings', () => {
    const s = scaleFootprint(SIMULATOR_DEFAULT_REQUESTS_PER_DAY, SIMULATOR_DEFAULT_TOKENS_PER_REQUEST, f);
    expect(s.tokensSaved).toBeCloseTo(13_286_000_000, 0);
    expect(s.kwh).toBeCloseTo(13_286, 6);
    expect(s.waterL).toBeCloseTo(61_225.8, 1);
    expect(s.co2Kg).toBeCloseTo(9_565.9, 1);
    expect(s.trees).toBeCloseTo(434.8, 1);
    expect(s.serversSaved).toBeCloseTo(2.6572, 4);
    expect(sparedServers(s, f)).toBe(3);
    expect(comparisonBars(s)).toEqual({
      without: { kwh: 14_600, widthPct: 100 },
      with: { kwh: expect.closeTo(1_314, 6), widthPct: expect.closeTo(9, 6) },
    });
    expect(compressionPct(f)).toBe(91);
    const e = equivalents(s);
    expect(e.cars).toBeCloseTo(9_565.9 / 1464, 2);
    expect(e.bottles).toBeCloseTo(122_451.6, 1);
    expect(e.carKm).toBeCloseTo(78_409, 0);
    expect(e.phoneCharges).toBeCloseTo(1_107_166.7, 1);
  });

  it.each([
    ['the largest traffic spares all 16', 1_000_000, 32_000, 16],
    ['the smallest spares none', 100, 100, 0],
  ])('%s', (_case, requests, tokens, spared) => {
    expect(sparedServers(scaleFootprint(requests, tokens, f), f)).toBe(spared);
  });

  it('keeps the second bar visible when compression removes everything', () => {
    const all = scaleFootprint(100, 100, { ...f, compressionRatioDefault: 1 });
    expect(comparisonBars(all).with.widthPct).toBe(2);
  });
});

describe('the personal footprint', () => {
  it.each([
    ['nb-NO', { energy: '500,00 mWh', water: '2,3 mL', co2: '0,36 g', trees: '0,0000' }, '0,4 g'],
    ['en-US', { energy: '500.00 mWh', water: '2.3 mL', co2: '0.36 g', trees: '0.0000' }, '0.4 g'],
  ])('of 500 tokens saved, written in %s', (locale, cards, hero) => {
    const p = personalFootprint(500, f);
    const shown = Object.fromEntries(
      Object.entries(personalCards(p, locale)).map(([k, v]) => [k, `${v.value} ${v.unit}`.trim()]),
    );
    expect(shown).toEqual(cards);
    expect(heroCo2(p.co2Kg, locale)).toEqual({ text: hero, withUnit: false });
  });

  it('switches the cards to the larger unit from its threshold', () => {
    const p = personalFootprint(2_000_000, f);
    expect(personalCards(p, 'en-US')).toEqual({
      energy: { value: '2.0000', unit: 'kWh' },
      water: { value: '9.217', unit: 'L' },
      co2: { value: '1.4400', unit: 'kg' },
      trees: { value: '0.065', unit: '' },
    });
  });
});

describe('how figures are written', () => {
  it.each([
    [0, 'en-US', '0.000', true],
    [0.005, 'en-US', '5.0 g', false],
    [0.5, 'en-US', '0.500', true],
    [12.345, 'nb-NO', '12,35', true],
    [9565.9, 'en-US', '9,565.9', true],
  ])('the hero writes %d kg CO2 in %s as %s', (co2, locale, text, withUnit) => {
    expect(heroCo2(co2, locale)).toEqual({ text, withUnit });
  });

  it.each([
    [0, '0'],
    [0.00005, '5.00e-5'],
    [0.005, '0.0050'],
    [0.5, '0.500'],
    [43.48, '43.48'],
    [434.8, '435'],
    [12_345.6, '12,346'],
  ])('the trees figure %d reads %s', (t, text) => {
    expect(treesText(t, 'en-US')).toBe(text);
  });
});

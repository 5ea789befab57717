// The usage chart's vertical axis: ticks that stay distinct when written in
// exponential notation without decimals; the identity line under the title.
import { describe, expect, it } from 'vitest';
import { identityLine, usageAxisTick, usageAxisTicks } from './dashboardFigures';

describe('the usage axis', () => {
  it.each([
    [0, ['0']],
    [Number.NaN, ['0']],
    [0.0186, ['0', '1e-2', '2e-2']],
    [0.0375, ['0', '1e-2', '2e-2', '3e-2', '4e-2']],
    [0.0072, ['0', '2e-3', '4e-3', '6e-3', '8e-3']],
    [0.1, ['0', '1e-1']],
    [0.95, ['0', '2e-1', '4e-1', '6e-1', '8e-1', '1e+0']],
    [3.2, ['0', '1e+0', '2e+0', '3e+0', '4e+0']],
  ])('up to %d reads %j', (max, labels) => {
    const ticks = usageAxisTicks(max);
    expect(ticks.map(usageAxisTick)).toEqual(labels);
    if (max > 0) expect(ticks.at(-1)).toBeGreaterThanOrEqual(max);
  });
});

describe('the identity line', () => {
  it.each([
    ['Ada Lovelace', 'Analytical Engines AS', 'team', 3, 'employees', 'Ada Lovelace — Analytical Engines AS · team · 3 employees'],
    ['Ada Lovelace', null, 'free-plan', 1, 'employee', 'Ada Lovelace · free-plan · 1 employee'],
    ['', 'Analytical Engines AS', 'team', 3, 'employees', 'Analytical Engines AS · team · 3 employees'],
    ['', null, 'free-plan', 1, 'ansatt', 'free-plan · 1 ansatt'],
  ])('%j, %j, %s, %d %s reads %j', (name, company, plan, count, word, line) => {
    expect(identityLine(name, company, plan, count, word)).toBe(line);
  });
});

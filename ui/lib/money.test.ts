// Money as the interface writes it, in dollars and kroner.
import { describe, expect, it } from 'vitest';
import { costDecimals, currencyFormat, resolveCurrency } from './money';

describe('formatCostPrecise', () => {
  it.each([
    ['usd', 'en', 10.5, 1234.5, '$1234.5000'],
    ['usd', 'en', 10.5, 0.0123, '$0.012300'],
    ['usd', 'en', 10.5, -0.5, '$-0.500000'],
    ['usd', 'nb', 10.5, 0, '$0.000000'],
    ['nok', 'en', 10.5, 0.05, '0.525000 kr'],
    ['nok', 'en', 10.5, 0.2, '2.1000 kr'],
    ['auto', 'nb', 10, 1, '10.0000 kr'],
    ['auto', 'en', 10, 1, '$1.0000'],
    ['nok', 'nb', 0, 5, '0.000000 kr'],
    ['nok', 'nb', Number.NaN, 5, '0.000000 kr'],
    ['usd', 'en', 1, Number.NaN, '$0.000000'],
  ])('%s in %s at rate %s: %s USD is %s', (currency, language, rate, amount, text) => {
    expect(currencyFormat({ currency, language, usdToNokRate: rate }).formatCostPrecise(amount)).toBe(text);
  });

  it('names the currency it writes', () => {
    expect(currencyFormat({ currency: 'auto', language: 'nb', usdToNokRate: 10 })).toMatchObject({ symbol: 'kr', code: 'NOK', isNok: true });
    expect(currencyFormat({ currency: 'usd', language: 'nb', usdToNokRate: 10 })).toMatchObject({ symbol: '$', code: 'USD', isNok: false });
  });
});

describe('the rules beneath', () => {
  it.each([
    ['usd', 'nb', 'usd'],
    ['nok', 'en', 'nok'],
    ['auto', 'nb', 'nok'],
    ['auto', 'en', 'usd'],
    ['eur', 'nb', 'nok'],
  ])('resolveCurrency(%s, %s) is %s', (currency, language, code) => {
    expect(resolveCurrency(currency, language)).toBe(code);
  });

  it.each([
    [1, 4],
    [-1, 4],
    [0.9999, 6],
    [0, 6],
  ])('costDecimals(%s) is %s', (x, n) => {
    expect(costDecimals(x)).toBe(n);
  });
});

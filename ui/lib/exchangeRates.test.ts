// The dollar-to-krone rate from the stand-in, asked without a token: only a
// numeric USD-to-NOK rate above 0 is stored; anything else changes nothing.
import { describe, expect, it } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { useCatalogueServices } from '../test/cataloguePage';

const RATES = 'GET account /api/exchange-rates';


const s = useCatalogueServices();

const rates = (...entries: unknown[]) => ({ json: { rates: entries } });
const usdNok = (rate: unknown) => ({ from: 'USD', to: 'NOK', rate });

describe('fetchExchangeRates', () => {
  it('stores the first USD-to-NOK rate, asking without a token', async () => {
    await s.standin.script(RATES, rates({ from: 'USD', to: 'SEK', rate: 11 }, usdNok(10.5), usdNok(12)));
    await s.page.rates.fetchExchangeRates();
    expect(s.page.store.getState().usdToNokRate).toBe(10.5);
    expect(s.page.store.getState().usdToNokRateFetchedAt).not.toBeNull();
    const [request] = await s.standin.requests(RATES);
    expect(request?.headers).not.toHaveProperty('authorization');
    expect(request?.headers.accept).toBe('application/json');
  });

  it.each<[string, Answer]>([
    ['a rate of 0', rates(usdNok(0))],
    ['a negative rate', rates(usdNok(-1))],
    ['a rate as text', rates(usdNok('10.5'))],
    ['no USD-to-NOK entry', rates({ from: 'EUR', to: 'NOK', rate: 11.5 })],
    ['no list', { json: { rate: 10.5 } }],
    ['a 500', { status: 500, json: { rates: [usdNok(10.5)] } }],
    ['a 404', { status: 404 }],
    ['not JSON', { body: 'rates' }],
    ['a dropped connection', { drop: true }],
  ])('changes nothing after %s', async (_, answer) => {
    await s.standin.script(RATES, answer);
    await s.page.rates.fetchExchangeRates();
    expect(s.page.store.getState()).toMatchObject({ usdToNokRate: 9.25, usdToNokRateFetchedAt: null });
  });
});

// The dollar-to-krone rate from the stand-in, asked without a token: only a
// numeric USD-to-NOK rate above 0 is stored; anything else changes nothing.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { Standin, type Answer } from '../../tests/e2e/lib/standin.mjs';
import { signedInCataloguePage, type CataloguePage } from '../test/cataloguePage';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';

const RATES = 'GET account /api/exchange-rates';

let standin: Standin;
let host: TestHost;
let page: CataloguePage;

beforeAll(async () => {
  standin = await Standin.start();
});
afterAll(async () => {
  await standin?.stop();
});
beforeEach(async () => {
  await standin.reset();
  host = await startTestHost({ env: standin.env() });
  installMemoryStorage();
  page = await signedInCataloguePage(host, standin);
});
afterEach(async () => {
  await standin.reset();
  await host.stop();
});

const rates = (...entries: unknown[]) => ({ json: { rates: entries } });
const usdNok = (rate: unknown) => ({ from: 'USD', to: 'NOK', rate });

describe('fetchExchangeRates', () => {
  it('stores the first USD-to-NOK rate, asking without a token', async () => {
    await standin.script(RATES, rates({ from: 'USD', to: 'SEK', rate: 11 }, usdNok(10.5), usdNok(12)));
    await page.rates.fetchExchangeRates();
    expect(page.store.getState().usdToNokRate).toBe(10.5);
    expect(page.store.getState().usdToNokRateFetchedAt).not.toBeNull();
    const [request] = await standin.requests(RATES);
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
    await standin.script(RATES, answer);
    await page.rates.fetchExchangeRates();
    expect(page.store.getState()).toMatchObject({ usdToNokRate: 9.25, usdToNokRateFetchedAt: null });
  });
});

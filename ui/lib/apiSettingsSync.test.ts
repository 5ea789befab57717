// The account-settings sync with the stand-in's account server: the pull
// and its throttle, what it applies, the pushes through the outbox, and
// queued offline changes that neither the pull nor a later write may undo.
import { setTimeout as realSleep } from 'node:timers/promises';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { untilInRealTime, useAccountStandin } from '../test/accountFixture';
import { accountPage, type AccountPage } from '../test/accountPage';
import { cultureToLanguage, currencyToServer, languageToCulture, normalizeCurrencyPreference } from './accountPreferences';

const fx = useAccountStandin();
let win: EventTarget;

beforeEach(() => {
  win = new EventTarget();
  vi.stubGlobal('window', win);
});

async function signedInPage(): Promise<AccountPage> {
  const page = await accountPage(fx.host);
  await page.signInWith(fx.standin);
  return page;
}

const pulls = () => fx.standin.requests('GET account /api/me');
const puts = async () => (await fx.standin.requests({ method: 'PUT' })).map((r) => [r.path, r.json]);
/** The echo pushes run in the background: waits until n PUTs have arrived (and a moment for any more). */
async function untilPuts(n: number) {
  await vi.waitFor(async () => expect((await puts()).length).toBeGreaterThanOrEqual(n));
  await realSleep(100);
}

describe('the conversions', () => {
  it.each([
    ['nb', 'nb-NO'],
    ['en', 'en-US'],
    ['de', 'en-US'],
  ])('language %s is the culture %s', (language, culture) => {
    expect(languageToCulture(language)).toBe(culture);
  });

  it.each([
    ['nb-NO', 'nb'], ['nb', 'nb'], ['en-US', 'en'], ['en', 'en'], ['de-DE', undefined], ['NB-no', undefined], [7, undefined],
  ])('culture %j is the language %j', (culture, language) => {
    expect(cultureToLanguage(culture)).toBe(language);
  });

  it('pushes and pulls the currency by different rules', () => {
    expect(['auto', 'usd', 'nok', 'eur'].map(currencyToServer)).toEqual(['AUTO', 'USD', 'NOK', 'NOK']);
    expect([undefined, null, 'AUTO', '', 'usd', 'Nok', 'EURO', 3, true].map(normalizeCurrencyPreference)).toEqual([
      'auto', 'auto', 'auto', 'auto', 'usd', 'nok', 'auto', undefined, undefined,
    ]);
  });
});

describe('bootstrapApiSettings', () => {
  it('pulls at most every 30 s on focus; a forced pull goes regardless', async () => {
    vi.useFakeTimers({ now: Date.now(), toFake: ['Date'] });
    const page = await signedInPage();
    const stop = page.sync.installApiSettingsFocusSync();
    const focusThenCount = async (expected: number) => {
      win.dispatchEvent(new Event('focus'));
      await untilInRealTime(async () => (await pulls()).length >= expected);
      await realSleep(100);
      expect(await pulls()).toHaveLength(expected);
    };
    await focusThenCount(1);
    vi.setSystemTime(Date.now() + 10_000);
    await focusThenCount(1);
    await page.sync.bootstrapApiSettings(true);
    expect(await pulls()).toHaveLength(2);
    vi.setSystemTime(Date.now() + 30_000);
    await focusThenCount(3);
    stop();
    vi.setSystemTime(Date.now() + 60_000);
    await focusThenCount(3);
  });

  it('does not start the throttle after a transport failure, but does after a 500', async () => {
    const page = await signedInPage();
    await fx.standin.script('GET account /api/me', [{ drop: true }, { status: 500 }]);
    await page.sync.bootstrapApiSettings();
    expect(fx.lines.some((l) => l.text.startsWith('[apiSettingsSync] /api/me network error: Request failed: '))).toBe(true);
    await page.sync.bootstrapApiSettings();
    expect(fx.lines.map((l) => l.text)).toContain('[apiSettingsSync] /api/me returned 500');
    await page.sync.bootstrapApiSettings();
    expect(await pulls()).toHaveLength(2);
  });

  it('sends nothing signed out', async () => {
    const page = await accountPage(fx.host);
    await page.sync.bootstrapApiSettings(true);
    expect(await fx.standin.requests()).toEqual([]);
  });

  it('switches the payment mode, reloads the model lists and pushes the server’s own value back once', async () => {
    const page = await signedInPage();
    page.store.setState({ apiMode: 'own-key' });
    const reload = vi.fn(async () => undefined);
    page.sync.setModelCacheReload(reload);
    await page.sync.bootstrapApiSettings(true);
    await untilPuts(1);
    expect(page.store.getState().apiMode).toBe('orva-credits');
    expect(reload).toHaveBeenCalledTimes(1);
    expect(await puts()).toEqual([['/api/me/api-settings', { apiMode: 'orva-credits' }]]);
    await page.sync.bootstrapApiSettings(true);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('logs a failed model-cache reload and keeps the new mode', async () => {
    const page = await signedInPage();
    page.store.setState({ apiMode: 'own-key' });
    page.sync.setModelCacheReload(async () => Promise.reject(new Error('catalogue down')));
    await page.sync.bootstrapApiSettings(true);
    await vi.waitFor(() =>
      expect(fx.lines.map((l) => l.text)).toContain('[apiSettingsSync] model-cache reload after apiMode change failed: catalogue down'),
    );
    expect(page.store.getState().apiMode).toBe('orva-credits');
  });

  it('applies the document’s preferences, agent status, credits, discount, e-mail and name', async () => {
    await fx.standin.seed({
      profile: {
        useProxy: false,
        preferredTheme: 'light',
        preferredCulture: 'nb-NO',
        preferredCurrency: 'usd',
        isAgent: true,
        ownAgentCode: 'OWN-1',
        agentApplicationStatus: 'approved',
        credits: { balance: 12.5, usdToNokRate: 11, bonusRemainingUsd: null, totalAvailableUsd: 'x' },
        enterprise_discount_pct: 12,
        enterpriseDiscountReason: 'volume',
        email: 'grace@example.com',
        name: 'Grace Hopper',
      },
    });
    const page = await signedInPage();
    await page.sync.bootstrapApiSettings(true);
    await untilPuts(1);
    expect(page.store.getState()).toMatchObject({
      useProxy: false,
      theme: 'light',
      language: 'nb',
      currency: 'usd',
      isAgent: true,
      ownAgentCode: 'OWN-1',
      agentApplicationStatus: 'approved',
      creditBalance: 12.5,
      usdToNokRate: 11,
      bonusRemainingUsd: 0,
      totalAvailableUsd: 12.5,
      enterpriseDiscountPct: 12,
      enterpriseDiscountReason: 'volume',
      enterpriseDiscountSetAt: null,
      userEmail: 'grace@example.com',
      userName: 'Grace Hopper',
    });
    expect(await puts()).toEqual([['/api/me/api-settings', { useProxy: false }]]);
  });

  it.each([
    ['EURO', 'usd', 'auto'],
    [3, 'usd', 'usd'],
    [null, 'nok', 'auto'],
  ])('reads the currency %j over %j as %j', async (currency, before, after) => {
    await fx.standin.seed({ profile: { preferredCurrency: currency } });
    const page = await signedInPage();
    page.store.getState().setCurrency(before as 'usd' | 'nok');
    await page.sync.bootstrapApiSettings(true);
    expect(page.store.getState().currency).toBe(after);
  });

  it('leaves the language alone for a culture it does not know', async () => {
    await fx.standin.seed({ profile: { preferredCulture: 'de-DE' } });
    const page = await signedInPage();
    page.store.getState().setLanguage('nb');
    await page.sync.bootstrapApiSettings(true);
    expect(page.store.getState().language).toBe('nb');
  });

  it('does not overwrite a preference whose change is still queued, and keeps its write', async () => {
    await fx.standin.seed({ profile: { preferredTheme: 'dark', preferredCulture: 'en-US' } });
    const page = await signedInPage();
    await fx.standin.script('PUT account /api/me/theme', { drop: true });
    await fx.standin.script('PUT account /api/me/culture', { drop: true });
    page.store.setState({ theme: 'light' });
    page.store.getState().setLanguage('nb');
    await page.sync.pushTheme('light');
    await page.sync.pushLanguage('nb');
    await page.sync.bootstrapApiSettings(true);
    expect(page.store.getState()).toMatchObject({ theme: 'light', language: 'nb' });
    await page.outbox.drainOutbox();
    expect((await fx.standin.state()).profile).toMatchObject({ preferredTheme: 'light', preferredCulture: 'nb-NO' });
  });
});

describe('the pushes', () => {
  it('send nothing and queue nothing signed out', async () => {
    const page = await accountPage(fx.host);
    await page.sync.pushTheme('light');
    await page.sync.pushLanguage('nb');
    await page.sync.pushCurrency('nok');
    await page.sync.pushApiSettings({ apiMode: 'own-key' });
    expect(await fx.standin.requests()).toEqual([]);
    expect(await page.outbox.listOutbox()).toEqual([]);
  });

  it('put each preference where it belongs, in the server’s spelling', async () => {
    const page = await signedInPage();
    await page.sync.pushTheme('light');
    await page.sync.pushLanguage('nb');
    await page.sync.pushCurrency('auto');
    await page.sync.pushApiSettings({ useProxy: false });
    expect(await puts()).toEqual([
      ['/api/me/theme', { theme: 'light' }],
      ['/api/me/culture', { culture: 'nb-NO' }],
      ['/api/me/currency', { currency: 'AUTO' }],
      ['/api/me/api-settings', { useProxy: false }],
    ]);
    expect((await fx.standin.state()).profile).toMatchObject({ preferredTheme: 'light', preferredCulture: 'nb-NO', preferredCurrency: 'AUTO', useProxy: false });
  });

  it('with the server away, light then dark leaves exactly one queued theme write, {theme: "dark"}', async () => {
    const page = await signedInPage();
    await fx.standin.script('PUT account /api/me/theme', { drop: true, forever: true });
    await page.sync.pushTheme('light');
    await page.sync.pushTheme('dark');
    expect((await page.outbox.listOutbox()).map((r) => [r.kind, r.body])).toEqual([['theme', '{"theme":"dark"}']]);
  });

  it('merge a payment-mode and a proxy change made offline into one queued write, and send both', async () => {
    const page = await signedInPage();
    await fx.standin.script('PUT account /api/me/api-settings', { status: 503, times: 2 });
    page.sync.changeApiMode('own-key');
    page.sync.changeUseProxy(false);
    await vi.waitFor(async () =>
      expect((await page.outbox.listOutbox()).map((r) => JSON.parse(r.body!))).toEqual([{ apiMode: 'own-key', useProxy: false }]),
    );
    expect((await fx.standin.requests('PUT account /api/me/api-settings')).map((r) => r.json)).toEqual([
      { apiMode: 'own-key' },
      { apiMode: 'own-key', useProxy: false },
    ]);
    await page.outbox.drainOutbox();
    expect((await fx.standin.state()).profile).toMatchObject({ apiMode: 'own-key', useProxy: false });
    expect(page.store.getState()).toMatchObject({ apiMode: 'own-key', useProxy: false });
  });
});

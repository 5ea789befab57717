// The account's billing settings: reading either spelling with the built-in
// defaults, and, against the harness and the stand-in, the two addresses,
// the hour's cache, one shared fetch, forcing, and that only the newest fetch
// writes the cache.
import { describe, expect, it, vi } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { useCatalogueServices, useFakeClock } from '../test/cataloguePage';
import { BILLING_SETTINGS_TTL_MS, DEFAULT_BILLING_SETTINGS, readBillingSettings } from './billingSettings';

const ME = 'GET account /api/me/billing-settings';
const LEGACY = 'GET account /api/billing/settings';

describe('readBillingSettings', () => {
  it('takes each field from snake_case, else PascalCase, else the default; any other value counts as absent', () => {
    const record = readBillingSettings(
      {
        orvaco_margin_pct: 12,
        savings_share_customer: '0.7',
        SavingsShareCustomer: 0.65,
        MinCreditPurchaseUsd: 20,
        autotopup_amount_usd: null,
        AutotopupAmountUsd: 25,
        est_account_collect_days: Number.POSITIVE_INFINITY,
        balance_critical_threshold_usd: 1,
        BalanceWarnThresholdUsd: 3,
        CustomerType: 'api',
      },
      1234,
    );
    expect(record).toEqual({
      ...DEFAULT_BILLING_SETTINGS,
      orvacoMarginPct: 12,
      savingsShareCustomer: 0.65,
      minCreditPurchaseUsd: 20,
      autotopupAmountUsd: 25,
      customerType: 'api',
      lowBalanceCriticalUsd: 1,
      lowBalanceWarnUsd: 3,
      fetchedAt: 1234,
    });
    expect(Object.keys(record)).toHaveLength(22);
  });

  it('has no levels without the two thresholds', () => {
    expect(readBillingSettings({}, 1)).toMatchObject({ lowBalanceCriticalUsd: null, lowBalanceWarnUsd: null });
  });

  it.each([
    [{ customer_type: 'enterprise' }, '[billingSettings] pickCustomerType: unknown customer_type "enterprise", falling back to "credit"'],
    [{ customer_type: '' }, null],
    [{}, null],
  ])('reads the customer type of %j as credit, warning %j', (body, warning) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(readBillingSettings(body, 1).customerType).toBe('credit');
    expect(warn.mock.calls.map((c) => c.join(' '))).toEqual(warning ? [warning] : []);
    warn.mockRestore();
  });
});

describe('getBillingSettings', () => {

  const s = useCatalogueServices();

  const asked = async () => (await s.standin.requests()).map((r) => `${r.path} ${r.headers.authorization ? 'bearer' : 'none'}`);
  const snake = { json: { min_credit_purchase_usd: 7, customer_type: 'api' } } satisfies Answer;

  it('gives the defaults without a token, asks nothing and caches nothing', async () => {
    await s.page.keyring.delete('AUTH_TOKEN');
    expect(await s.page.billing.getBillingSettings()).toEqual(DEFAULT_BILLING_SETTINGS);
    expect(s.page.billing.getCurrentBillingSettings()).toEqual(DEFAULT_BILLING_SETTINGS);
    expect(await asked()).toEqual([]);
  });

  it.each<[string, Answer[], Answer[], string[], number]>([
    ['the first address answers', [snake], [], ['/api/me/billing-settings bearer'], 7],
    ['a 404, then the second address', [{ status: 404 }], [{ json: { MinCreditPurchaseUsd: 9 } }], ['/api/me/billing-settings bearer', '/api/billing/settings bearer'], 9],
    ['not JSON, then the second address', [{ body: '<html>' }], [snake], ['/api/me/billing-settings bearer', '/api/billing/settings bearer'], 7],
    ['a dropped call, then the second address', [{ drop: true }], [snake], ['/api/me/billing-settings bearer', '/api/billing/settings bearer'], 7],
    ['neither', [{ status: 500 }], [{ status: 404 }], ['/api/me/billing-settings bearer', '/api/billing/settings bearer'], 5],
  ])('%s', async (_, first, second, requests, minimum) => {
    await s.standin.script(ME, first);
    if (second.length) await s.standin.script(LEGACY, second);
    const settings = await s.page.billing.getBillingSettings();
    expect(settings.minCreditPurchaseUsd).toBe(minimum);
    expect(settings.fetchedAt > 0).toBe(minimum !== 5);
    expect(await asked()).toEqual(requests);
  });

  it('shares one pending fetch, keeps the record an hour, and never caches the defaults', async () => {
    useFakeClock();
    await s.standin.script(ME, [{ status: 500 }, { ...snake, delay_ms: 200 }]);
    await s.standin.script(LEGACY, { status: 500 });
    expect((await s.page.billing.getBillingSettings()).fetchedAt).toBe(0);
    const [a, b] = await Promise.all([s.page.billing.getBillingSettings(), s.page.billing.getBillingSettings()]);
    expect(a).toBe(b);
    expect(await s.standin.requests(ME)).toHaveLength(2);
    vi.setSystemTime(Date.now() + BILLING_SETTINGS_TTL_MS - 1);
    expect(await s.page.billing.getBillingSettings()).toBe(a);
    expect(s.page.billing.getCurrentBillingSettings()).toBe(a);
    vi.setSystemTime(Date.now() + 1);
    await s.page.billing.getBillingSettings();
    expect(await s.standin.requests(ME)).toHaveLength(3);
  });

  it('forced, forgets the record and the pending fetch; the older fetch answers its caller but writes nothing', async () => {
    await s.standin.script(ME, [
      { json: { customer_type: 'credit' }, delay_ms: 400 },
      { json: { customer_type: 'api' } },
    ]);
    const older = s.page.billing.getBillingSettings();
    // The older fetch takes the first, slow answer.
    await s.standin.waitForRequest(ME);
    const forced = await s.page.billing.getBillingSettings(true);
    expect(forced.customerType).toBe('api');
    expect((await older).customerType).toBe('credit');
    expect(s.page.billing.getCurrentBillingSettings().customerType).toBe('api');
    expect(await s.page.billing.getBillingSettings()).toBe(forced);
  });

  it('after invalidation asks again and ignores a fetch begun before it', async () => {
    await s.standin.script(ME, [{ json: { customer_type: 'credit' }, delay_ms: 300 }, { json: { customer_type: 'api' } }]);
    const older = s.page.billing.getBillingSettings();
    // The older fetch takes the first, slow answer.
    await s.standin.waitForRequest(ME);
    s.page.billing.invalidateBillingSettings();
    expect((await s.page.billing.getBillingSettings()).customerType).toBe('api');
    await older;
    expect(s.page.billing.getCurrentBillingSettings().customerType).toBe('api');
    expect(s.lines.filter((l) => l.level === 'warn')).toEqual([]);
  });

  it('is getBillingSettings, bound as the start-up binds it: the account’s customer type from the cached record', async () => {
    const { bindBillingSettingsReader, readBillingSettings: readForTurn } = await import('./chat/turnServices');
    await s.standin.script(ME, [{ json: { customer_type: 'api' } }]);
    bindBillingSettingsReader(() => s.page.billing.getBillingSettings());
    const record = await s.page.billing.getBillingSettings();
    expect(record.customerType).toBe('api');
    await expect(readForTurn()).resolves.toMatchObject({ customerType: 'api' });
    expect(await s.standin.requests(ME)).toHaveLength(1);
    bindBillingSettingsReader(null);
  });
});

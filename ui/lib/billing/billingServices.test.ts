// The billing services against the harness and the stand-in: each request
// as the account server gets it (method, path, headers, body), each answer
// as the caller gets it, and what a change leaves behind: the customer
// type's cache drops and model reloads, the top-up writes queued in the
// outbox (read back through the SQL plug-in), and the refund's codes.
import { describe, expect, it } from 'vitest';
import { type Answer, type LoggedRequest } from '../../../tests/e2e/lib/standin.mjs';
import { useAccountStandin } from '../../test/accountFixture';
import { cataloguePage, type CataloguePage } from '../../test/cataloguePage';

const fx = useAccountStandin();

const CUSTOMER_TYPE = 'PUT account /api/me/customer-type';
const AUTOTOPUP_GET = 'GET account /api/me/autotopup';
const AUTOTOPUP_PUT = 'PUT account /api/me/autotopup';
const REFUND = 'POST account /api/refund/request';

async function signedInPage(): Promise<CataloguePage> {
  const page = await cataloguePage(fx.host);
  await page.signInWith(fx.standin);
  return page;
}

/** Signed out: the harness's credential store holds no sign-in. */
async function signedOutPage(): Promise<CataloguePage> {
  const page = await cataloguePage(fx.host);
  await page.auth.logout();
  return page;
}

/** The parts of a logged request the services fix. */
function sent(r: LoggedRequest | undefined) {
  return {
    method: r?.method,
    path: r?.path + (r?.query ? `?${r.query}` : ''),
    authorization: r?.headers.authorization?.replace(/standin-at-\S+$/, '<token>'),
    accept: r?.headers.accept,
    contentType: r?.headers['content-type'],
    body: r?.body,
  };
}

/** A request as `sent` reads it: bearer and Accept always, Content-Type with a body. */
function expected(method: string, path: string, body = '') {
  return { method, path, authorization: 'Bearer <token>', accept: 'application/json', contentType: body ? 'application/json' : undefined, body };
}

const warnings = () => fx.lines.filter((l) => l.level === 'warn').map((l) => l.text);

/** The outbox table as the SQL plug-in reads it (the page's database opened, and so created, first). */
async function outboxRows(page: CataloguePage) {
  await page.db.getDb();
  const raw = await page.raw();
  return raw.select<{ endpoint: string; method: string; body: string; kind: string; dedupe_key: string; attempts: number }>(
    'SELECT endpoint, method, body, kind, dedupe_key, attempts FROM outbox ORDER BY created_at',
    [],
  );
}

describe('updateCustomerType', () => {
  /** A page whose billing settings and allowed models are cached, with the start-up's model reload bound. */
  async function cachedPage() {
    const page = await signedInPage();
    await fx.standin.seed({ billing_settings: {} });
    page.sync.setModelCacheReload(page.models.reloadModelsForAccountChange);
    await page.billing.getBillingSettings();
    await page.allowed.fetchAllowedModels('ovd');
    await fx.standin.clearRequests();
    const { updateCustomerType } = await import('./customerType');
    return { page, updateCustomerType };
  }

  it('stores the type, then drops the billing settings and both model caches and reloads entitlements before models', async () => {
    const { page, updateCustomerType } = await cachedPage();
    const allowedBefore = page.allowed.getCachedAllowedModels();
    expect(await updateCustomerType('api')).toBe(true);
    const log = await fx.standin.requests();
    expect(sent(log[0])).toEqual(expected('PUT', '/api/me/customer-type', '{"customer_type":"api"}'));
    expect((await fx.standin.state()).profile.customerType).toBe('api');
    // The allowed models first (both readers share one body), then the catalogue.
    expect(log.slice(1).map((r) => r.path)).toEqual(['/api/me/allowed-models', '/api/catalog/v1/bootstrap']);
    expect(page.billing.getCurrentBillingSettings().fetchedAt).toBe(0);
    // Dropped, then filled again by the reload.
    expect(page.allowed.getCachedAllowedModels()).not.toBe(allowedBefore);
    expect(page.allowed.getCachedAllowedModels()?.allowedModelIds.length).toBeGreaterThan(0);
    expect((await page.billing.getBillingSettings()).customerType).toBe('api');
  });

  it.each<[string, Answer]>([
    ['a refusal', { status: 400, json: { error: 'bad type' } }],
    ['a server error', { status: 503 }],
    ['a dropped call', { drop: true }],
  ])('answers false for %s and leaves the caches as they were', async (_, answer) => {
    const { page, updateCustomerType } = await cachedPage();
    const settings = page.billing.getCurrentBillingSettings();
    const allowed = page.allowed.getCachedAllowedModels();
    await fx.standin.script(CUSTOMER_TYPE, answer);
    expect(await updateCustomerType('api')).toBe(false);
    expect(page.billing.getCurrentBillingSettings()).toBe(settings);
    expect(page.allowed.getCachedAllowedModels()).toBe(allowed);
    expect((await fx.standin.requests()).map((r) => r.endpoint)).toEqual([CUSTOMER_TYPE]);
  });

  it('sends nothing without a sign-in', async () => {
    await signedOutPage();
    const { updateCustomerType } = await import('./customerType');
    expect(await updateCustomerType('credit')).toBe(false);
    expect(await fx.standin.requests()).toEqual([]);
  });

  it('still answers true when the reload after it fails, and says so', async () => {
    const { page, updateCustomerType } = await cachedPage();
    page.sync.setModelCacheReload(() => Promise.reject(new Error('catalogue down')));
    expect(await updateCustomerType('credit')).toBe(true);
    expect(warnings()).toContain('[customerType] cache invalidation/reload after switch failed: catalogue down');
  });
});

describe('fetchAutoTopup', () => {
  it.each<[string, Answer | null, unknown]>([
    ['the account’s state', null, { enabled: false, triggerUsd: 5, lastPurchaseUsd: null }],
    ['PascalCase', { json: { Enabled: true, TriggerUsd: 7.5, LastPurchaseUsd: 20 } }, { enabled: true, triggerUsd: 7.5, lastPurchaseUsd: 20 }],
    ['members missing', { json: {} }, { enabled: false, triggerUsd: 0, lastPurchaseUsd: null }],
    ['404', { status: 404 }, null],
    ['500', { status: 500, json: { enabled: true } }, null],
    ['not JSON', { body: '<html>' }, null],
    ['a list', { json: [true] }, null],
    ['a dropped call', { drop: true }, null],
  ])('%s', async (_, answer, state) => {
    await signedInPage();
    if (answer) await fx.standin.script(AUTOTOPUP_GET, answer);
    const { fetchAutoTopup } = await import('./autoTopup');
    expect(await fetchAutoTopup()).toEqual(state);
    const [request] = await fx.standin.requests(AUTOTOPUP_GET);
    expect(sent(request)).toEqual(expected('GET', '/api/me/autotopup'));
  });

  it('asks nothing without a sign-in', async () => {
    await signedOutPage();
    const { fetchAutoTopup } = await import('./autoTopup');
    expect(await fetchAutoTopup()).toBeNull();
    expect(await fx.standin.requests()).toEqual([]);
  });
});

describe('saveAutoTopup', () => {
  const queued = { endpoint: '/api/me/autotopup', method: 'PUT', body: '{"enabled":true}', kind: 'autotopup', dedupe_key: 'autotopup', attempts: 0 };

  it.each<[string, Answer | null, unknown, number, string | null]>([
    ['switched on after a purchase', null, { ok: true, status: 200 }, 0, null],
    ['no stored payment method', { pass: true }, { ok: false, status: 409, error: 'no_prior_purchase' }, 0, '[autoTopup] PUT failed'],
    ['refused with PascalCase texts', { status: 400, json: { Error: 'bad', Message: 'Nope' } }, { ok: false, status: 400, error: 'bad', message: 'Nope' }, 0, '[autoTopup] PUT failed'],
    ['an error object, not text', { status: 422, json: { error: { code: 1 } } }, { ok: false, status: 422 }, 0, '[autoTopup] PUT failed'],
    ['401', { status: 401 }, { ok: false, status: 401 }, 0, '[autoTopup] PUT failed'],
    ['404', { status: 404 }, { ok: false, status: 404 }, 0, '[autoTopup] PUT failed'],
    ['408', { status: 408 }, { ok: false, status: 408 }, 1, '[autoTopup] PUT failed'],
    ['429', { status: 429 }, { ok: false, status: 429 }, 1, '[autoTopup] PUT failed'],
    ['503 with a message', { status: 503, json: { message: 'down' } }, { ok: false, status: 503, message: 'down' }, 1, '[autoTopup] PUT failed'],
    ['a dropped call', { drop: true }, { ok: false, status: 0, error: 'network_queued' }, 1, '[autoTopup] PUT threw, queueing for retry'],
  ])('%s', async (_, answer, result, rows, warning) => {
    const page = await signedInPage();
    await fx.standin.seed({ autotopup: { last_purchase_usd: answer?.pass ? null : 25 } });
    if (answer) await fx.standin.script(AUTOTOPUP_PUT, answer);
    const { saveAutoTopup } = await import('./autoTopup');
    expect(await saveAutoTopup(true)).toEqual(result);
    const [request] = await fx.standin.requests(AUTOTOPUP_PUT);
    expect(sent(request)).toEqual(expected('PUT', '/api/me/autotopup', '{"enabled":true}'));
    expect(await outboxRows(page)).toEqual(rows ? [queued] : []);
    const logged = warnings().filter((w) => w.startsWith('[autoTopup]'));
    expect(logged).toHaveLength(warning ? 1 : 0);
    if (warning) expect(logged[0]!.startsWith(warning)).toBe(true);
    if (warning === '[autoTopup] PUT failed') expect(logged[0]).toContain(`"status":${String((result as { status: number }).status)}`);
  });

  it('queues only the latest wish: two failures leave one row, with the second body', async () => {
    const page = await signedInPage();
    await fx.standin.script(AUTOTOPUP_PUT, [{ status: 503 }, { status: 503 }]);
    const { saveAutoTopup } = await import('./autoTopup');
    await saveAutoTopup(true);
    await saveAutoTopup(false);
    expect(await outboxRows(page)).toEqual([{ ...queued, body: '{"enabled":false}' }]);
  });

  it('sends nothing without a sign-in', async () => {
    const page = await signedOutPage();
    const { saveAutoTopup } = await import('./autoTopup');
    expect(await saveAutoTopup(true)).toEqual({ ok: false, status: 0, error: 'no_token' });
    expect(await fx.standin.requests()).toEqual([]);
    expect(await outboxRows(page)).toEqual([]);
  });
});

describe('requestRefund', () => {
  it.each<[string, number | undefined, Answer | null, unknown]>([
    ['all that is refundable', undefined, null, { ok: true, amountUsd: 20, refundId: 'standin-refund-1' }],
    ['an amount', 5, null, { ok: true, amountUsd: 5, refundId: 'standin-refund-1' }],
    ['PascalCase members', undefined, { json: { AmountUsd: 3, RefundId: 'r-9' } }, { ok: true, amountUsd: 3, refundId: 'r-9' }],
    ['no members: the amount asked for', 2, { json: {} }, { ok: true, amountUsd: 2, refundId: '' }],
    ['no members, no amount', undefined, { json: {} }, { ok: true, amountUsd: 0, refundId: '' }],
    ['204 without a body', 4, { status: 204 }, { ok: true, amountUsd: 4, refundId: '' }],
    ['404', undefined, { status: 404 }, { ok: false, code: 'endpoint_missing' }],
    ['410', undefined, { status: 410 }, { ok: false, code: 'expired' }],
    ['409', undefined, { status: 409, json: { error: 'used' } }, { ok: false, code: 'used' }],
    ['500', undefined, { status: 500 }, { ok: false, code: 'server', message: 'HTTP 500' }],
    ['402', undefined, { status: 402 }, { ok: false, code: 'server', message: 'HTTP 402' }],
    ['a body that is not JSON', undefined, { body: 'ok!' }, { ok: false, code: 'network', message: expect.stringContaining('JSON') }],
    ['a dropped call', undefined, { drop: true }, { ok: false, code: 'network', message: expect.any(String) }],
  ])('%s', async (_, amount, answer, result) => {
    await signedInPage();
    if (answer) await fx.standin.script(REFUND, answer);
    const { requestRefund } = await import('./refund');
    expect(await requestRefund(amount)).toEqual(result);
    const [request] = await fx.standin.requests(REFUND);
    expect(sent(request)).toEqual(expected('POST', '/api/refund/request', amount === undefined ? '{}' : JSON.stringify({ amount_usd: amount })));
  });

  it('is unauthenticated without a sign-in, and sends nothing', async () => {
    await signedOutPage();
    const { requestRefund } = await import('./refund');
    expect(await requestRefund()).toEqual({ ok: false, code: 'unauthenticated' });
    expect(await fx.standin.requests()).toEqual([]);
  });
});

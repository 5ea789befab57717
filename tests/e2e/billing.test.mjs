// The billing screens in the real program, signed in once against the
// stand-in: the payment-method tab (both switches with what they send and
// reload, a failed switch that changes nothing, automatic top-up refused,
// then failing twice and queued once in the outbox), the credit-balance
// page (balance levels, with and without usage history) and the refund
// (accepted, too late, a server error). Screenshots of each state, in both
// languages and, for the main ones, both themes, go to
// build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { click, goTo, logOut, startSignedIn } from './lib/frame.mjs';
import { screens } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { seededEntries, textOf } from './lib/usageSession.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const CUSTOMER_TYPE = 'PUT account /api/me/customer-type';
const SETTINGS = 'GET account /api/me/billing-settings';
const AUTOTOPUP_PUT = 'PUT account /api/me/autotopup';
const HISTORY = 'GET account /api/usage/history';
const REFUND = 'POST account /api/refund/request';

let standin;
let driver;
let session;

before(async () => {
  standin = await Standin.start();
  await standin.seedUsage({ entries: seededEntries() });
  // The account server serves its billing settings (unseeded, the stand-in answers 404).
  await standin.seed({ billing_settings: {} });
  driver = await Driver.start({ env: standin.env() });
  session = await driver.newSession();
  await startSignedIn(session, standin);
});
after(async () => {
  if (session) await logOut(session).catch(() => undefined);
  await session?.close();
  await driver?.stop();
  await standin?.stop();
});

const until = (what, fn, timeout = 15000) => waitFor(fn, { what, timeout });
const exists = (selector) => session.execute('return !!document.querySelector(arguments[0])', [selector]);
const attribute = (selector, name) => session.execute('return document.querySelector(arguments[0])?.getAttribute(arguments[1]) ?? null', [selector, name]);
const setSettings = (patch) => session.execute('window.__ovdTest.settings.setState(arguments[0])', [patch]);
const store = () => session.execute('const s = window.__ovdTest.settings.getState(); return { apiMode: s.apiMode, creditBalance: s.creditBalance };');
/** The payment mode as web storage keeps it (`ovd-settings`). */
const storedApiMode = () => session.execute("return JSON.parse(localStorage.getItem('ovd-settings')).state.apiMode");
const scrollTo = (selector) => session.execute('document.querySelector(arguments[0])?.scrollIntoView({ block: "center" })', [selector]);
const seam = async (path, ...args) => {
  const r = await session.seam(path, ...args);
  if (!r.ok) throw new Error(`${path}: ${r.error}`);
  return r.value;
};

async function openTab() {
  await goTo(session, '/settings');
  await goTo(session, '/settings?tab=billing');
  await session.waitForTestId('billing-settings-tab');
  await until('the billing settings', async () => (await attribute('[data-testid="billing-settings-tab"]', 'aria-busy')) === 'false');
}

describe('the payment-method tab', () => {
  it('switches to an own key and back, storing, pushing and reloading each time', async () => {
    await openTab();
    assert.equal(await textOf(session, '[data-testid="active-choice"]'), 'Credits');
    assert.equal(await exists('[data-testid="proxy-toggle-card"]'), false);
    await screens(session, 'billing-tab-credit');

    await standin.clearRequests();
    await click(session, '[data-testid="switch-customer-type"]');
    await session.waitForTestId('switch-result');
    await until('the own-key choice', async () => (await textOf(session, '[data-testid="active-choice"]')) === 'Own API key');
    const [put] = await standin.requests(CUSTOMER_TYPE);
    assert.deepEqual(put.json, { customer_type: 'api' });
    assert.match(put.headers.authorization, /^Bearer /);
    // After the stored type: the entitlements, then the catalogue, then the settings asked afresh.
    const order = (await standin.requests()).map((r) => r.path);
    const [allowed, catalogue, settings] = ['/api/me/allowed-models', '/api/catalog/v1/bootstrap', '/api/me/billing-settings'].map((p) => order.indexOf(p));
    assert.ok(allowed > 0 && catalogue > allowed && settings > catalogue, order.join(' '));
    assert.equal((await standin.requests(SETTINGS)).length, 1);
    assert.equal(await storedApiMode(), 'own-key');
    await until('the pushed payment mode', async () => (await standin.state()).profile.apiMode === 'own-key');
    assert.match(await textOf(session, '[data-testid="switch-result"]'), /Add a provider key so your next message can be sent\./);
    await session.waitForTestId('proxy-toggle-card');
    await scrollTo('[data-testid="switch-result"]');
    await screens(session, 'billing-tab-api-switched');
    await scrollTo('[data-testid="proxy-toggle-card"]');
    await screens(session, 'billing-tab-api-routing', { themes: ['dark'] });

    await setSettings({ creditBalance: 0 });
    await standin.clearRequests();
    await click(session, '[data-testid="switch-customer-type"]');
    await until('the danger card', async () => (await attribute('[data-testid="switch-result"]', 'data-tone')) === 'danger');
    assert.deepEqual((await standin.requests(CUSTOMER_TYPE))[0].json, { customer_type: 'credit' });
    await until('the credit choice', async () => (await textOf(session, '[data-testid="active-choice"]')) === 'Credits');
    assert.equal(await storedApiMode(), 'orva-credits');
    assert.ok((await standin.requests('GET account /api/me/allowed-models')).length >= 1);
    assert.equal((await standin.requests(SETTINGS)).length, 1);
    await scrollTo('[data-testid="switch-result"]');
    await screens(session, 'billing-tab-credit-empty');
    await click(session, '[data-testid="switch-result"] button.bg-orva-danger');
    await session.waitForTestId('buy-credits-modal');
    assert.equal(await session.execute('return window.__ovdTest.settings.getState().buyCreditsReason'), 'lowBalance');
    await click(session, '[data-testid="buy-credits-modal"] button[aria-label="Close"]');
    await setSettings({ creditBalance: 25 });
  });

  it('after a failed switch shows the error and leaves the payment mode and its storage as they were', async () => {
    await openTab();
    await standin.script(CUSTOMER_TYPE, { status: 503 });
    await standin.clearRequests();
    await click(session, '[data-testid="switch-customer-type"]');
    await until('the error', async () => (await textOf(session, '[data-testid="payment-method-error"]')) === 'Could not save. Try again.');
    assert.equal((await store()).apiMode, 'orva-credits');
    assert.equal(await storedApiMode(), 'orva-credits');
    assert.equal(await textOf(session, '[data-testid="active-choice"]'), 'Credits');
    const asked = (await standin.requests()).map((r) => r.path);
    assert.ok(!asked.includes('/api/me/allowed-models') && !asked.includes('/api/me/billing-settings'), asked.join(' '));
    await screens(session, 'billing-tab-switch-error', { themes: ['dark'] });
  });

  it('turns automatic top-up on: refused without a purchase, then two 503s leave one queued write', async () => {
    await openTab();
    const toggle = '[data-testid="autotopup-card"] button';
    await until('the top-up state', async () => session.execute('return document.querySelector(arguments[0])?.disabled === false', [toggle]));
    await scrollTo('[data-testid="autotopup-card"]');
    await click(session, toggle);
    await until('the refusal', async () =>
      (await textOf(session, '[data-testid="autotopup-error"]')) === 'You must make a manual top-up first so we have a stored payment method.',
    );
    assert.equal(await seam('outbox.countPendingOutbox'), 0);
    await screens(session, 'billing-autotopup-no-purchase', { themes: ['dark'] });

    // The outbox worker may deliver the queued write meanwhile: it meets 503 too.
    await standin.seed({ autotopup: { last_purchase_usd: 25 } });
    await standin.script(AUTOTOPUP_PUT, { status: 503, forever: true });
    for (let i = 0; i < 2; i++) {
      await until('the button', async () => session.execute('return document.querySelector(arguments[0])?.disabled === false', [toggle]));
      await click(session, toggle);
      await until('the failure', async () => (await textOf(session, '[data-testid="autotopup-error"]')) === 'Could not save automatic top-up (HTTP 503)');
    }
    assert.ok((await standin.requests(AUTOTOPUP_PUT)).length >= 3);
    const rows = await seam('outbox.listOutbox');
    assert.deepEqual(
      rows.map((r) => [r.kind, r.dedupeKey, r.endpoint, r.method, r.body]),
      [['autotopup', 'autotopup', '/api/me/autotopup', 'PUT', '{"enabled":true}']],
    );
    assert.equal(await textOf(session, '[data-testid="autotopup-status"]'), 'Off');
    await screens(session, 'billing-autotopup-queued', { themes: ['dark', 'light'] });
    await standin.clearScripts();
  });
});

describe('the credit-balance page', () => {
  async function openPage(balanceText) {
    await goTo(session, '/chat');
    await goTo(session, '/credit-balance');
    await session.waitForTestId('credit-balance-view');
    await until(`the balance ${balanceText}`, async () => (await textOf(session, '[data-testid="balance-value"]')) === balanceText);
  }

  /** Restarts the page, so its billing settings are fetched anew, and opens the credit page. */
  async function restartAt(balanceText) {
    await session.navigate('ovd://localhost/credit-balance');
    await session.waitForTestId('credit-balance-view', 30000);
    await until(`the balance ${balanceText}`, async () => (await textOf(session, '[data-testid="balance-value"]')) === balanceText);
  }

  const refresh = async (balanceText) => {
    await click(session, '[data-testid="refresh-balance"]');
    await until(`the balance ${balanceText}`, async () => (await textOf(session, '[data-testid="balance-value"]')) === balanceText);
  };

  it('shows the balance and the whole history’s usage; then critical, empty and without history', async () => {
    await standin.clearRequests();
    await openPage('$25.0000');
    await until('the usage figures', async () => /^\$\d+\.\d{4,6}$/.test((await textOf(session, '[data-testid="usage-total-spent"]')) ?? ''));
    // The chat left behind may still ask for its sidebar's totals (by month) after the credit page has asked.
    const query = (await standin.requests(HISTORY)).map((r) => new URLSearchParams(r.query)).findLast((q) => q.get('period') === 'day');
    assert.deepEqual([query?.get('from'), query?.get('limit')], ['2020-01-01', '1000']);
    assert.equal(await attribute('[data-testid="balance-value"]', 'data-level'), 'normal');
    assert.equal(await exists('[data-testid="balance-alert"]'), false);
    assert.match(await textOf(session, '[data-testid="usage-status"]'), /^Last synced: /);
    await screens(session, 'credit-balance-ok');

    await standin.seed({ balance: 0.5, billing_settings: { balance_critical_threshold_usd: 1, balance_warn_threshold_usd: 5 } });
    await restartAt('$0.500000');
    await until('the warning alert', async () => (await attribute('[data-testid="balance-alert"]', 'data-tone')) === 'warning');
    assert.equal(await textOf(session, '[data-testid="balance-level"]'), 'Critical balance — top up soon');
    await screens(session, 'credit-balance-critical');

    await standin.seed({ balance: 0 });
    await refresh('$0.000000');
    await until('the danger alert', async () => (await attribute('[data-testid="balance-alert"]', 'data-tone')) === 'danger');
    await screens(session, 'credit-balance-empty', { themes: ['dark'] });

    await standin.seed({ balance: 25, billing_settings: { balance_critical_threshold_usd: null, balance_warn_threshold_usd: null } });
    await standin.script(HISTORY, { status: 500, forever: true });
    await restartAt('$25.0000');
    await until('the local figures', async () => (await textOf(session, '[data-testid="usage-status"]')) === 'Local data');
    assert.match(await textOf(session, '[data-testid="usage-error"]'), /^Could not load the usage history/);
    // No local conversations either: nothing to summarise.
    assert.match(await textOf(session, '[data-testid="usage-empty"]'), /^No usage data available yet\./);
    await screens(session, 'credit-balance-no-history');
    await standin.clearScripts();
  });

  it('refunds the unused balance; a refund too late or refused changes nothing', async () => {
    await openPage('$25.0000');
    await click(session, '[data-testid="refund-button"]');
    await session.waitForTestId('refund-dialog');
    assert.match(await textOf(session, '[data-testid="refund-confirm-body"]'), /^This refunds \$20\.0000 /);
    await screens(session, 'refund-confirm');

    // Long enough for the screenshots of the running step; the test waits for the answer, not the time.
    await standin.script(REFUND, { delay_ms: 8000, pass: true });
    await click(session, '[data-testid="refund-dialog"] button.fill-accent-button');
    await until('the running refund', async () => (await attribute('[data-testid="refund-dialog"]', 'data-step')) === 'processing');
    await screens(session, 'refund-processing', { themes: ['dark'] });
    await until('the refund', async () => (await attribute('[data-testid="refund-dialog"]', 'data-step')) === 'success', 30000);
    assert.equal(await textOf(session, '[data-testid="refund-amount"]'), '$20.0000');
    await until('the balance from the profile', async () => (await store()).creditBalance === 5);
    assert.deepEqual((await standin.state()).refunds.map((r) => r.amount_usd), [20]);
    await screens(session, 'refund-success');
    await click(session, '[data-testid="refund-dialog"] button[aria-label="Close"]');

    for (const [answer, title, name] of [
      [{ status: 410 }, '14-day refund window has passed.', 'refund-expired'],
      [{ status: 500 }, 'HTTP 500', 'refund-server-error'],
    ]) {
      await standin.seed({ balance: 25 });
      await refresh('$25.0000');
      await standin.script(REFUND, answer);
      await click(session, '[data-testid="refund-button"]');
      await click(session, '[data-testid="refund-dialog"] button.fill-accent-button');
      await until(title, async () => (await textOf(session, '[data-testid="refund-result"]')) === title);
      assert.equal(await attribute('[data-testid="refund-dialog"]', 'data-step'), 'error');
      assert.equal((await store()).creditBalance, 25);
      assert.equal((await standin.state()).profile.credits.balance, 25);
      await screens(session, name, { themes: ['dark'] });
      await session.execute("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))");
      await until('the closed dialog', async () => !(await exists('[data-testid="refund-dialog"]')));
    }
  });

  it('shows the account’s suspension over every view with a way to pay, and nothing once it is settled', async () => {
    const restart = async () => {
      await session.navigate('ovd://localhost/index.html');
      await session.waitForTestId('app-layout', 30000);
    };
    await standin.seed({ profile: { accountStatus: { arrears_usd: 40, suspended: true, account_age_days: 400 } } });
    await restart();
    await session.waitForTestId('account-status-banner', 20000);
    assert.match(await textOf(session, '[data-testid="account-status-banner"]'), /^Account suspended Your account is suspended until the outstanding charges are paid\./);
    await screens(session, 'banner-account-status');
    await click(session, '[data-testid="account-status-banner"] button');
    await until('the credit page', async () => exists('[data-testid="credit-balance-view"]'));

    await standin.seed({ profile: { accountStatus: { arrears_usd: 0, suspended: false, account_age_days: 400 } } });
    await standin.clearRequests();
    await restart();
    await until('the account status asked again', async () => (await standin.requests('GET account /api/me/account-status')).length > 0);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await exists('[data-testid="account-status-banner"]'), false);
  });
});

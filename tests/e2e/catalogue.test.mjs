// The catalogue's screens in the real program, signed in to the stand-in:
// the providers list (credit, own key, the call to action) and a provider's
// detail, the keys page (recognise, save with the real keyring's entry,
// test, deactivate, delete declined then accepted), picking a model, a
// catalogue version change reloading the lists, the models tab, and buying
// credits (the checkout address the fake browser gets, and the billing page
// for a missing checkout). Screenshots of each state, in English and
// Norwegian, go to build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { saveScreen } from './lib/screens.mjs';
import { fakeBrowserEnv, readBrowserLog, Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const ORIGIN = 'ovd://localhost';

let standin;
let driver;
let session;
let dir;
const dialogFile = () => join(dir, 'dialogs.json');
const browserLog = () => join(dir, 'browser.log');

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-e2e-catalogue-'));
  writeFileSync(dialogFile(), '{}');
  standin = await Standin.start();
  driver = await Driver.start({
    env: { ...standin.env(), ...fakeBrowserEnv(browserLog(), { follow: false }), OVD_TEST_DIALOG_ANSWERS: dialogFile() },
  });
  session = await driver.newSession();
  await session.waitForTestId('db-ready', 30000);
});
after(async () => {
  await session?.close();
  await driver?.stop();
  await standin?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/** Runs a script in the page; `seam` is the test build's window.__ovdTest. */
const inPage = (body, args = []) => session.execute(`const seam = window.__ovdTest; ${body}`, args);
const settings = (patch) => inPage('seam.settings.setState(arguments[0]);', [patch]);
const click = (selector) =>
  session.execute('const el = document.querySelector(arguments[0]); if (!el) throw new Error("no " + arguments[0]); el.click();', [selector]);
const textOf = (selector) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null', [selector]);
const exists = (selector) => session.execute('return !!document.querySelector(arguments[0])', [selector]);
const until = (what, fn, timeout = 15000) => waitFor(fn, { what, timeout });
const pathOf = async () => {
  const u = new URL(await session.url());
  return u.pathname + u.search;
};

/** Types into a field as a user does (React sees every keystroke). */
async function typeInto(selector, text) {
  const el = await session.cmd('POST', '/element', { using: 'css selector', value: selector });
  const id = Object.values(el)[0];
  await session.cmd('POST', `/element/${id}/clear`, {});
  await session.sendKeys(id, text);
}

/**
 * A fresh sign-in stored as the sign-in client stores it, then the page
 * loaded anew at `path`, so its start-up runs signed in. The account's
 * figures the views read are set through the test seam afterwards.
 */
async function openSignedIn(path, figures = {}) {
  await standin.signIn({
    storeCredential: async (key, value) => {
      const r = await session.invoke('store_credential', { key, value });
      if (!r.ok) throw new Error(r.error);
    },
    setItem: (key, value) => session.execute('localStorage.setItem(arguments[0], arguments[1])', [key, value]),
  });
  await session.execute(
    `const stored = JSON.parse(localStorage.getItem('ovd-settings') ?? '{"state":{},"version":5}');
     Object.assign(stored.state, { isConnectedToOrvaco: true, welcomeCompleted: true, userEmail: 'ada.lovelace@example.com' });
     localStorage.setItem('ovd-settings', JSON.stringify(stored));`,
  );
  await session.navigate(`${ORIGIN}${path}`);
  await session.waitForTestId('db-ready', 30000);
  await until('the test seam', () => inPage('return !!seam'));
  // The payment mode is kept in web storage: each test starts from credits.
  await settings({ apiMode: 'orva-credits', creditBalance: 25, firstPurchaseAt: '2026-01-01T00:00:00Z', ...figures });
}

/** Moves within the page, as a link does. */
async function go(path) {
  await session.execute('history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));', [path]);
  await until(`the page at ${path}`, async () => (await pathOf()) === path);
}

/** One screenshot per language (and, when asked, theme) of what the page shows now. */
async function screens(name, { themes = ['dark'] } = {}) {
  for (const theme of themes) {
    await settings({ theme });
    for (const language of ['en', 'nb']) {
      await inPage('seam.settings.getState().setLanguage(arguments[0]);', [language]);
      await until(`the page in ${language}`, async () => (await session.execute('return document.documentElement.lang')) === (language === 'nb' ? 'no' : 'en'));
      await new Promise((r) => setTimeout(r, 150));
      await saveScreen(session, `${name}-${language}-${theme}`);
    }
  }
  await inPage('seam.settings.getState().setLanguage("en");');
  await settings({ theme: 'dark' });
}

const presetDialogs = (answers) => writeFileSync(dialogFile(), JSON.stringify(answers));
const dialogCalls = () => JSON.parse(readFileSync(dialogFile(), 'utf8')).calls ?? [];

beforeEach(async () => {
  await standin.reset();
  rmSync(browserLog(), { force: true });
  presetDialogs({});
});

describe('the providers pages', () => {
  it('list the plan’s providers in credit mode, and a provider’s models', async () => {
    await openSignedIn('/settings/providers');
    await session.waitForTestId('providers-table');
    assert.deepEqual(
      await session.execute('return [...document.querySelectorAll(\'[data-testid^="providers-row-"] td:first-child\')].map((c) => c.textContent)'),
      ['Anthropic', 'Google', 'Mistral', 'OpenAI'],
    );
    await screens('providers-credit', { themes: ['dark', 'light'] });

    await click('[data-testid="providers-row-openai"] a');
    await session.waitForTestId('provider-models-table');
    assert.equal(await pathOf(), '/settings/providers/openai');
    assert.match(await textOf('[data-testid="provider-models-table"] tbody tr td:nth-child(4)'), /^\$0\.\d{6}$/);
    await screens('provider-detail-credit');
  });

  it('in own-key mode list the providers with an active key and their states, or the call to action', async () => {
    await standin.seed({
      profile: { apiMode: 'own-key' },
      catalogue: { customer_type: 'api' },
      provider_keys: [
        { provider: 'openai', key: 'sk-proj-e2e-000000001', lastTestStatus: 'ok', lastTestedAt: '2026-04-02T08:30:00Z' },
        { provider: 'anthropic', key: 'sk-ant-e2e-000000001', lastTestStatus: 'rate_limit', balanceStatus: 'ok', balanceUsd: 12.5 },
      ],
    });
    await openSignedIn('/settings/providers', { apiMode: 'own-key' });
    await session.waitForTestId('providers-table');
    assert.equal(await textOf('[data-testid="providers-status-anthropic"]'), 'Rate-limited');
    assert.equal(await textOf('[data-testid="providers-row-openai"] td:nth-child(4)'), 'sk-proj-…');
    await screens('providers-own-key', { themes: ['dark', 'light'] });

    await click('[data-testid="providers-row-anthropic"] a');
    await session.waitForTestId('provider-key-section');
    assert.match(await textOf('[data-testid="provider-key-section"]'), /Provider balance: \$12\.5000/);
    await screens('provider-detail-own-key');

    await standin.seed({ provider_keys: [{ provider: 'openai', key: 'sk-proj-e2e-000000001', active: false }] });
    await go('/settings/providers');
    await click('[data-testid="providers-refresh"]');
    await session.waitForTestId('providers-cta');
    await screens('providers-call-to-action');
  });
});

describe('the keys page', () => {
  it('recognises, saves into the registry and the keyring, tests, deactivates, and deletes after a yes', async () => {
    await standin.seed({ profile: { apiMode: 'own-key' }, catalogue: { customer_type: 'api' } });
    await openSignedIn('/my-api-keys', { apiMode: 'own-key' });
    await session.waitForTestId('my-keys-empty');
    await screens('my-api-keys-empty');

    const key = 'sk-proj-e2e-saved-key-123';
    await typeInto('[data-testid="my-keys-add"] input', key);
    await until('the detected provider', async () => (await textOf('[data-testid="my-keys-detect"]')) === '✓ Provider detected: OpenAI');
    await screens('my-api-keys-detected');
    await click('[data-testid="my-keys-add"] button.fill-accent-button');
    await session.waitForTestId('my-key-row-openai');
    const registry = (await standin.state()).provider_keys;
    assert.deepEqual(registry.map((r) => [r.provider, r.keyPrefix, r.active]), [['openai', 'sk-proj-…', true]]);
    assert.equal((await standin.requests((r) => r.path.startsWith('/api/me/provider-keys') && r.method !== 'GET')).length, 1);
    const stored = await session.invoke('get_credential', { key: 'PROVIDER_API_KEY_OPENAI' });
    assert.deepEqual(stored, { ok: true, value: JSON.stringify({ k: key, a: true }) });

    await click('[data-testid="my-key-row-openai"] button:nth-of-type(1)');
    await until('the test result', async () => (await textOf('[data-testid="my-key-message-openai"]')) === 'Key works.');
    await until('the tested state', async () => (await textOf('[data-testid="my-key-status-openai"]')) === 'Works');
    await screens('my-api-keys-tested', { themes: ['dark', 'light'] });

    await click('[data-testid="my-key-row-openai"] button:nth-of-type(2)');
    await until('the inactive key', async () => (await textOf('[data-testid="my-key-status-openai"]')) === 'Inactive');
    assert.equal((await standin.state()).provider_keys[0].active, false);
    assert.deepEqual(await session.invoke('get_credential', { key: 'PROVIDER_API_KEY_OPENAI' }), { ok: true, value: JSON.stringify({ k: key, a: false }) });
    await screens('my-api-keys-deactivated');

    presetDialogs({ confirm: [false, true] });
    await click('[data-testid="my-key-row-openai"] button:nth-of-type(3)');
    await until('the declined question', async () => dialogCalls().length === 1);
    assert.equal(dialogCalls()[0].args.message, 'Delete your OpenAI key? This cannot be undone.');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await exists('[data-testid="my-key-row-openai"]'), true);
    assert.equal((await standin.requests((r) => r.method === 'DELETE')).length, 0);

    await click('[data-testid="my-key-row-openai"] button:nth-of-type(3)');
    await session.waitForTestId('my-keys-empty');
    assert.equal((await standin.requests((r) => r.method === 'DELETE')).length >= 1, true);
    assert.deepEqual((await standin.state()).provider_keys, []);
    await until('the keyring entry gone', async () => (await session.invoke('get_credential', { key: 'PROVIDER_API_KEY_OPENAI' })).value === null);
  });
});

describe('the models', () => {
  const pickerRows = () =>
    session.execute('return [...document.querySelectorAll(\'[data-testid^="model-row-"]\')].map((r) => r.dataset.testid.slice(10))');

  it('are picked in the picker, the use recorded; a new catalogue version reloads the lists', async () => {
    await standin.seed({ catalogue: { preferences: [{ model_id: 'claude-sonnet-4', is_favorite: true }] } });
    await openSignedIn('/chat');
    await until('the picker', async () => !(await session.execute('return document.querySelector(\'[data-testid="model-picker-button"]\')?.disabled ?? true')));
    await click('[data-testid="model-picker-button"]');
    await session.waitForTestId('model-picker-list');
    await until('the favourite', async () => (await pickerRows())[0] === 'claude-sonnet-4');
    await screens('model-picker-open', { themes: ['dark', 'light'] });

    await click('[data-testid="model-row-o3-mini"]');
    await until('the closed list', async () => !(await exists('[data-testid="model-picker-list"]')));
    assert.equal(await textOf('[data-testid="model-picker-current"]'), 'o3-mini');
    const touch = await standin.waitForRequest('POST account /api/me/model-preferences/touch');
    assert.deepEqual(touch.json, { app: 'ovd', model_id: 'o3-mini' });
    await screens('model-picker-chosen');

    const doc = (await standin.state()).catalogue.bootstrap;
    doc.models.push({ ...doc.models[0], id: 'gpt-5', display_name: 'GPT-5' });
    await standin.clearRequests();
    await standin.seed({ catalogue: { version: '2', bootstrap: doc } });
    await session.execute('window.dispatchEvent(new Event("focus"))');
    await standin.waitForRequest('GET account /api/me/allowed-models');
    await click('[data-testid="model-picker-button"]');
    await until('the new model', async () => (await pickerRows()).includes('gpt-5'));
    // The reload: the version asked, then the allowed models, then the catalogue. The picker's own
    // focus refresh reads the catalogue too, at any point, but never the allowed models; it can show
    // the new model before the reload reads the catalogue, so that read is awaited.
    let order = [];
    const allowedAt = () => order.indexOf('/api/me/allowed-models');
    await until('the catalogue read after the allowed models', async () => {
      order = (await standin.requests()).map((r) => r.path);
      return allowedAt() >= 0 && order.lastIndexOf('/api/catalog/v1/bootstrap') > allowedAt();
    }).catch((e) => assert.fail(`${e.message}: ${order.join(' ')}`));
    const asked = order.indexOf('/api/catalog/v1/version');
    assert.ok(asked >= 0 && asked < allowedAt(), order.join(' '));
  });

  it('with no credits left show the banner, which opens the buy-credits dialog', async () => {
    // The profile's balance too, which the start-up applies; and no deprecated model, whose own reason would make a mix.
    const doc = (await standin.state()).catalogue.bootstrap;
    doc.models = doc.models.filter((m) => !m.is_deprecated);
    await standin.seed({ balance: 0, catalogue: { bootstrap: doc } });
    await openSignedIn('/chat', { creditBalance: 0, firstPurchaseAt: null });
    await until('the picker', async () => !(await session.execute('return document.querySelector(\'[data-testid="model-picker-button"]\')?.disabled ?? true')));
    await click('[data-testid="model-picker-button"]');
    await session.waitForTestId('model-picker-banner-low-balance');
    await screens('model-picker-low-balance');
    await click('[data-testid="model-picker-banner-low-balance"] button');
    await session.waitForTestId('buy-credits-modal');
    await screens('buy-credits-from-picker');
  });

  it('are starred, hidden and searched in the models tab', async () => {
    await openSignedIn('/settings?tab=models');
    await session.waitForTestId('models-tab-list');
    await click('[data-testid="models-tab-row-gpt-4o"] button[aria-pressed]');
    await click('[data-testid="models-tab-row-mistral-large"] button:last-child');
    await until('the saved preferences', async () => (await standin.state()).catalogue.preferences.length === 2);
    await screens('models-tab', { themes: ['dark', 'light'] });
    await typeInto('[data-testid="models-tab-search"]', 'CLAUDE');
    await until('the search result', async () =>
      (await session.execute('return document.querySelectorAll(\'[data-testid^="models-tab-row-"]\').length')) === 2,
    );
    await screens('models-tab-search');
  });
});

describe('buying credits', () => {
  const open = () => inPage('seam.settings.getState().setShowBuyCreditsModal(true, arguments[0]);', ['userInitiated']);

  it('opens the checkout address for a custom amount in the browser', async () => {
    await openSignedIn('/chat');
    await open();
    await session.waitForTestId('buy-credits-modal');
    await screens('buy-credits', { themes: ['dark', 'light'] });
    await typeInto('#buy-credits-custom', '4,99');
    await until('the minimum warning', async () => (await textOf('[data-testid="buy-credits-warning"]')) === 'Minimum $5.0000');
    await screens('buy-credits-minimum');
    await typeInto('#buy-credits-custom', '12,5');
    await click('[data-testid="buy-credits-modal"] button.fill-accent-button');
    await until('the closed dialog', async () => !(await exists('[data-testid="buy-credits-modal"]')));
    const [checkout] = (await standin.state()).catalogue.checkouts;
    assert.equal(checkout.amount_usd, 12.5);
    await until('the browser', async () => readBrowserLog(browserLog()).opened.length === 1);
    const opened = new URL(readBrowserLog(browserLog()).opened[0]);
    assert.equal(opened.origin + opened.pathname, checkout.url);
    assert.equal(opened.searchParams.get('culture'), 'en-US');
  });

  it('shows the server’s refusal, and sends a missing checkout to the billing page', async () => {
    await standin.script('POST account /api/checkout/create', [{ status: 400, body: 'Purchases are paused for maintenance.' }, { status: 404 }]);
    await openSignedIn('/chat');
    await open();
    await session.waitForTestId('buy-credits-modal');
    await click('[data-testid="buy-credits-modal"] button.fill-accent-button');
    await until('the error', async () => (await textOf('[data-testid="buy-credits-error"]')) === 'Purchases are paused for maintenance.');
    await screens('buy-credits-error');
    await click('[data-testid="buy-credits-modal"] button.fill-accent-button');
    await until('the browser', async () => readBrowserLog(browserLog()).opened.length === 1);
    const opened = new URL(readBrowserLog(browserLog()).opened[0]);
    assert.equal(opened.pathname, '/Account/Logout');
    assert.equal(opened.searchParams.get('ReturnUrl'), '/Customer/Billing');
    assert.equal(opened.searchParams.get('ovdUser'), 'ada.lovelace@example.com');
    assert.equal(await exists('[data-testid="buy-credits-modal"]'), false);
  });
});

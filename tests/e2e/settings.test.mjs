// The settings and profile pages in the real program, signed in to the
// stand-in: every tab by its address and the older names that lead
// elsewhere (Back skips them), the notifications' load and save, the agent
// panel's states and links (the fake browser's log), the profile without
// the profile endpoint, and the administrator's diagnostics: the
// synchronisation diagnosis without a token, with 401 everywhere and with a
// proxy key in a body, its report copied (read back with xclip) and saved
// through the preset save dialog, and the reset of local data declined, then
// confirmed (row counts of this and another user). Screenshots of every tab
// and of the profile, plain and with the diagnostics open, in both
// languages and both themes, go to build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { click, clickAsUser, goTo, logOut, pathOf, startSignedIn } from './lib/frame.mjs';
import { screens } from './lib/screens.mjs';
import { fakeBrowserEnv, readBrowserLog, Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const run = promisify(execFile);

const DIAGNOSIS_PATHS = [
  '/api/me',
  '/api/me/credits',
  '/api/me/billing-settings',
  '/api/me/customer-type',
  '/api/me/account-status',
  '/api/me/allowed-models',
  '/api/me/api-settings',
  '/api/me/theme',
  '/api/me/api-keys-summary',
  '/api/me/plan',
  '/api/me/employees',
  '/api/me/orva-key',
  '/api/me/autotopup',
  '/api/account/balance',
  '/api/account/preferences',
  '/api/account/orva-key',
  '/api/exchange-rates',
];
const PREFERENCES = '/api/me/notification-preferences';
const LEAKED_KEY = 'orva_sk_live_e2e_0123456789';

let standin;
let driver;
let session;
let dir;
const dialogFile = () => join(dir, 'dialogs.json');
const browserLog = () => join(dir, 'browser.log');

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-e2e-settings-'));
  writeFileSync(dialogFile(), '{}');
  standin = await Standin.start();
  driver = await Driver.start({
    env: { ...standin.env(), ...fakeBrowserEnv(browserLog(), { follow: false }), OVD_TEST_DIALOG_ANSWERS: dialogFile() },
  });
  session = await driver.newSession();
  await startSignedIn(session, standin);
});
after(async () => {
  if (session) await logOut(session).catch(() => undefined);
  await session?.close();
  await driver?.stop();
  await standin?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const until = (what, fn, timeout = 15000) => waitFor(fn, { what, timeout });
const textOf = (selector) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null', [selector]);
const exists = (selector) => session.execute('return !!document.querySelector(arguments[0])', [selector]);
const settings = (patch) => session.execute('window.__ovdTest.settings.setState(arguments[0]);', [patch]);
const presetDialogs = (answers) => writeFileSync(dialogFile(), JSON.stringify(answers));
const dialogCalls = () => JSON.parse(readFileSync(dialogFile(), 'utf8')).calls ?? [];

async function sql(kind, query, values = []) {
  const r = await session.invoke(`plugin:sql|${kind}`, { db: 'sqlite:ovd.db', query, values });
  assert.equal(r.ok, true, r.error);
  return r.value;
}

/** The clipboard of the program's display, as another program reads it. */
async function clipboard() {
  const { stdout } = await run('xclip', ['-o', '-selection', 'clipboard']);
  return stdout;
}

/** The profile opened afresh (so it reads the ID token again), once it has loaded. */
async function openProfile() {
  await goTo(session, '/chat');
  await goTo(session, '/profile');
  await session.waitForTestId('profile-view');
  await until('the profile to load', async () => !(await exists('[data-testid="profile-view"][data-loading]')));
}

/** An ID token with these claims in the keyring, as a fresh sign-in would leave it. */
async function idTokenWith(claims) {
  const set = await standin.issueTokens({ claims, expires_in: 86_400 });
  for (const [key, value] of [['AUTH_TOKEN', set.access_token], ['REFRESH_TOKEN', set.refresh_token], ['ID_TOKEN', set.id_token]]) {
    await session.storeCredential(key, value);
  }
  await session.setItem('ovd_auth_expires_at', String(set.expires_at_ms));
  return set;
}

describe('the settings page', () => {
  it('shows each tab by its address and draws them in both languages and themes', async () => {
    for (const tab of ['appearance', 'models', 'agent', 'notifications']) {
      await goTo(session, `/settings?tab=${tab}`);
      await until(`the ${tab} tab`, async () => (await textOf('[data-testid="settings-view"]')) !== null
        && (await session.execute('return document.querySelector(\'[data-testid="settings-view"]\').dataset.tab')) === tab);
      if (tab === 'notifications') await session.waitForTestId('notifications-save');
      if (tab === 'models') await session.waitForTestId('models-tab-list');
      await screens(session, `settings-${tab}`);
    }
    await goTo(session, '/settings?tab=unknown');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="settings-view"]\').dataset.tab'), 'notifications');
    await goTo(session, '/settings?tab=profile');
    await session.waitForTestId('profile-view');
  });

  it('leads the older tab names elsewhere in place of the history entry', async () => {
    for (const [name, target] of [['account', '/profile'], ['api-mode', '/settings/providers']]) {
      await goTo(session, '/chat');
      await session.execute('history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));', [`/settings?tab=${name}`]);
      await until(`the redirect to ${target}`, async () => (await pathOf(session)) === target);
      await session.execute('history.back()');
      await until('Back to the chat', async () => (await pathOf(session)) === '/chat');
    }
  });

  it('reads the notification preferences, says when the endpoint is missing and saves all four', async () => {
    await standin.script(`GET account ${PREFERENCES}`, { status: 404 });
    await goTo(session, '/chat');
    await goTo(session, '/settings?tab=notifications');
    await session.waitForTestId('notifications-endpoint-missing');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="notifications-save"]\').disabled'), true);
    await screens(session, 'settings-notifications-missing', { themes: ['dark'] });

    await goTo(session, '/chat');
    await standin.seed({ profile: { notificationPreferences: { emailWarn: false, emailCritical: true, emailEmpty: true, emailBonusHalfBurned: false } } });
    await goTo(session, '/settings?tab=notifications');
    await session.waitForTestId('notifications-save');
    assert.equal(await exists('[data-testid="notifications-endpoint-missing"]'), false);
    await click(session, '[data-testid="notifications-row-emailBonusHalfBurned"] [role="switch"]');
    await click(session, '[data-testid="notifications-save"]');
    await session.waitForTestId('notifications-saved');
    const puts = await standin.requests(`PUT account ${PREFERENCES}`);
    assert.deepEqual(puts.map((p) => p.json), [{ emailWarn: false, emailCritical: true, emailEmpty: true, emailBonusHalfBurned: true }]);
    assert.match(puts[0].headers.authorization, /^Bearer standin-at-/);
  });

  it('shows the agent panel in each state and opens its links', async () => {
    await goTo(session, '/settings?tab=agent');
    const states = [
      [{ isAgent: false, agentApplicationStatus: 'pending', ownAgentCode: null }, 'pending', null],
      [{ isAgent: true, agentApplicationStatus: 'rejected', ownAgentCode: 'AG-77' }, 'approved', 'Open agent dashboard'],
      [{ isAgent: false, agentApplicationStatus: 'rejected', ownAgentCode: null }, 'rejected', 'Apply again'],
      [{ isAgent: false, agentApplicationStatus: 'none', ownAgentCode: null }, 'none', 'Apply to become an agent'],
    ];
    const before = readBrowserLog(browserLog()).opened.length;
    for (const [patch, status, button] of states) {
      await settings(patch);
      await until(`the ${status} panel`, async () => (await session.execute('return document.querySelector(\'[data-testid="agent-tab"]\').dataset.status')) === status);
      if (status !== 'none') await screens(session, `settings-agent-${status}`, { themes: ['dark'] });
      const buttons = await session.execute('return [...document.querySelectorAll(\'[data-testid="agent-tab"] button\')].map((b) => b.textContent)');
      assert.deepEqual(buttons.map((b) => b.replace(/ at .*$/, '')), button ? [button] : []);
      if (button) await click(session, '[data-testid="agent-tab"] button');
    }
    await until('three addresses', () => readBrowserLog(browserLog()).opened.length === before + 3);
    const paths = readBrowserLog(browserLog()).opened.slice(before).map((a) => new URL(a));
    assert.deepEqual(paths.map((u) => u.pathname), ['/Account/Logout', '/agent/register', '/agent/register']);
    assert.equal(paths[0].searchParams.get('ReturnUrl'), '/agent/dashboard');
  });
});

describe('the profile page', () => {
  it('shows the ID token’s account when the profile endpoint fails', async () => {
    await standin.script('GET account /api/me', { status: 500, forever: true });
    await openProfile();
    assert.equal(await textOf('[data-testid="profile-name"]'), 'Ada Lovelace');
    assert.equal(await textOf('[data-testid="profile-member-id"]'), 'Member ID: standin-user-1');
    assert.equal(await exists('[data-testid="profile-diagnostics"]'), false);
    await click(session, '[data-testid="profile-refresh"]');
    await session.waitForTestId('profile-refresh-error');
    await standin.clearScripts();
    await openProfile();
    await screens(session, 'profile');
  });

  it('runs the diagnosis without a token, then with 401 everywhere', async () => {
    await idTokenWith({ roles: 'Admin' });
    await openProfile();
    await click(session, '[data-testid="profile-diagnostics-toggle"]');
    const chips = async () =>
      session.execute('return [...document.querySelectorAll(\'[data-testid="sync-diagnosis-chips"] span\')].map((c) => c.textContent)');
    const report = () => textOf('[data-testid="sync-diagnosis-report"]');
    const diagnose = async () => {
      const earlier = await report();
      await click(session, '[data-testid="sync-diagnosis-run"]');
      await until('a new report', async () => {
        const now = await report();
        return now !== null && now !== earlier && !(await session.execute('return document.querySelector(\'[data-testid="sync-diagnosis-run"]\').disabled'));
      }, 30000);
    };

    // Without a token in the keyring the page asks with none.
    await session.invoke('delete_credential', { key: 'AUTH_TOKEN' });
    await standin.clearRequests();
    await diagnose();
    assert.equal((await chips())[0], 'Token: MANGLER');
    assert.equal((await chips())[1], '0 OK');
    assert.match(await report(), /\*\*Token i keychain:\*\* NEI — login mangler/);
    const unsigned = (await standin.requests()).filter((r) => DIAGNOSIS_PATHS.includes(r.path));
    assert.equal(unsigned.length, 17);
    assert.ok(unsigned.every((r) => r.headers.authorization === undefined));

    const set = await idTokenWith({ roles: 'Admin' });
    for (const path of DIAGNOSIS_PATHS) await standin.script(`GET account ${path}`, { status: 401, json: { error: 'invalid_token' }, forever: true });
    await diagnose();
    assert.deepEqual(await chips(), [`Token: ${set.access_token.length} tegn`, '0 OK', '17 × 401']);
    await standin.clearScripts();
  });

  it('masks a proxy key in the report, copies it and saves it as shown', async () => {
    await standin.script('GET account /api/me/orva-key', { json: { orvaKey: LEAKED_KEY, Nested: { OrvaKey: LEAKED_KEY } }, forever: true });
    await click(session, '[data-testid="sync-diagnosis-run"]');
    await until('the report with the key endpoint', async () => (await textOf('[data-testid="sync-diagnosis-report"]'))?.includes('"orvaKey":"orva_sk_…"'), 30000);
    const shown = await textOf('[data-testid="sync-diagnosis-report"]');
    assert.ok(!shown.includes(LEAKED_KEY), 'the key never shows whole');
    assert.match(shown, /\{"Nested":\{"OrvaKey":"orva_sk_…"\},"orvaKey":"orva_sk_…"\}/);

    await clickAsUser(session, '[data-testid="sync-diagnosis-copy"]');
    await until('the report on the clipboard', async () => (await clipboard()) === shown);

    const target = join(dir, 'diagnosis.md');
    presetDialogs({ save: [target] });
    await click(session, '[data-testid="sync-diagnosis-save"]');
    await until('the saved report', () => {
      try {
        return readFileSync(target, 'utf8') === shown;
      } catch {
        return false;
      }
    });
    const [call] = dialogCalls();
    assert.match(call.args.options.defaultPath, /^synk-diagnostikk-.*\.md$/);
    assert.deepEqual(call.args.options.filters, [{ name: 'Markdown', extensions: ['md'] }]);
    await standin.clearScripts();
  });

  it('resets the local data only after a yes, and only the signed-in user’s', async () => {
    const at = '2026-01-01T00:00:00.000Z';
    const user = (await sql('select', "SELECT value FROM settings WHERE key = 'USER_ID'"))[0].value;
    assert.equal(user, 'standin-user-1');
    for (const owner of [user, 'someone-else']) {
      for (const i of [1, 2]) {
        const id = `${owner}-${i}`;
        await sql('execute', 'INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES ($1, $2, $3, $3, $4)', [`c-${id}`, 't', at, owner]);
        await sql('execute', 'INSERT INTO messages (id, conv_id, role, content, ts, user_id) VALUES ($1, $2, $3, $4, $5, $6)', [`m-${id}`, `c-${id}`, 'user', 'x', at, owner]);
        await sql('execute', 'INSERT INTO knowledge_docs (id, filename, content, created_at, user_id) VALUES ($1, $2, $3, $4, $5)', [`k-${id}`, 'f', 'x', at, owner]);
      }
    }
    const counts = async () => {
      const out = {};
      for (const t of ['conversations', 'messages', 'knowledge_docs']) {
        const rows = await sql('select', `SELECT user_id, COUNT(*) AS n FROM ${t} WHERE user_id IN ($1, $2) GROUP BY user_id ORDER BY user_id`, [user, 'someone-else']);
        out[t] = Object.fromEntries(rows.map((r) => [r.user_id, r.n]));
      }
      return out;
    };
    const audit = async () => (await sql('select', 'SELECT COUNT(*) AS n FROM audit_log WHERE user_id = $1', [user]))[0].n;
    const seeded = await counts();
    assert.deepEqual(seeded.conversations, { 'someone-else': 2, [user]: 2 });

    presetDialogs({ confirm: [false] });
    await click(session, '[data-testid="local-data-reset-run"]');
    await until('the question', () => dialogCalls().length === 1);
    assert.match(dialogCalls()[0].args.message, /^Delete all your local data on this machine\?/);
    assert.deepEqual(await counts(), seeded);
    assert.equal(await exists('[data-testid="local-data-reset-status"]'), false);

    const auditRows = await audit();
    presetDialogs({ confirm: [true] });
    await click(session, '[data-testid="local-data-reset-run"]');
    await until('the reset', async () => /^Done\./.test((await textOf('[data-testid="local-data-reset-status"]')) ?? ''));
    assert.equal(
      await textOf('[data-testid="local-data-reset-status"]'),
      `Done. Deleted: 2 conversations, 2 messages, 2 knowledge docs, 0 lab rows, 0 analytics events, ${auditRows} audit rows.`,
    );
    assert.deepEqual(await counts(), { conversations: { 'someone-else': 2 }, messages: { 'someone-else': 2 }, knowledge_docs: { 'someone-else': 2 } });
    assert.equal(await audit(), 0);
    assert.deepEqual(await session.execute('return window.__ovdTest.chat.store.getState().conversations'), []);

    // Every tool's last result on screen.
    await click(session, '[data-testid="diagnostics-probe-run"]');
    await session.waitForTestId('diagnostics-probe-profile');
    await click(session, '[data-testid="diagnostics-dump-run"]');
    await session.waitForTestId('diagnostics-dump-text');
    await session.execute('document.querySelector(\'[data-testid="profile-diagnostics"]\').scrollIntoView()');
    await screens(session, 'profile-admin-diagnostics');
  });
});

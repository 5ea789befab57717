// The account services in the real test build, driven through the page's
// test seam (window.__ovdTest) against the OrvaCo stand-in: the browser
// sign-in (a fake browser walks the authorize page to the loopback listener
// through "localhost"), the tokens in the real keyring, the profile and the
// proxy key, one non-streamed chat question to the proxy, the identity
// sync, a push and a focus pull, and an outbox row that outlives a hard kill
// and is delivered after the restart with its idempotency key. No console
// line may hold a token or the proxy key.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { Driver, forgetStoredSignIn, makeHome, waitFor } from './lib/webdriver.mjs';
import { fakeBrowserEnv, readBrowserLog, Standin } from './lib/standin.mjs';

const run = promisify(execFile);

/** The program's credential entry as the desktop's keyring holds it (Secret Service), or null. */
async function keyringEntry(account) {
  try {
    const { stdout } = await run('secret-tool', ['lookup', 'service', 'orva-vendrel', 'account', account]);
    return stdout;
  } catch {
    return null;
  }
}

let standin;
let home;
let browserLog;
let driver;
let session;
/** The console of every program started here (the test build writes it to stdout). */
let consoleText = '';

async function startProgram() {
  driver = await Driver.start({ home, keepHome: true, env: { ...standin.env(), ...fakeBrowserEnv(browserLog) } });
  session = await driver.newSession();
  await session.waitForTestId('db-ready', 30000);
}

async function stopProgram({ kill = false } = {}) {
  if (kill) {
    for (const pid of driver.programPids()) process.kill(pid, 'SIGKILL');
  }
  if (!kill) await session?.close();
  consoleText += driver.output;
  await driver.stop();
}

/** A seam call that must succeed; its value. */
async function call(path, ...args) {
  const r = await session.seam(path, ...args);
  assert.equal(r.ok, true, `${path}: ${r.error}`);
  return r.value;
}

before(async () => {
  standin = await Standin.start();
  home = makeHome();
  browserLog = join(home, 'browser.jsonl');
  await startProgram();
});
after(async () => {
  if (session) await session.seam('auth.logout').catch(() => undefined);
  // The start-up stores the proxy key too; the logout leaves it.
  if (session) await forgetStoredSignIn(session).catch(() => undefined);
  if (driver) await stopProgram().catch(() => undefined);
  await standin?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
});

describe('account services in the program', () => {
  it('signs in through the browser and keeps the tokens in the keyring with their expiry', async () => {
    const before = Date.now();
    await call('auth.login');
    const [opened] = readBrowserLog(browserLog).opened;
    assert.match(
      opened,
      /^https:\/\/orvaco\.test\/connect\/authorize\?client_id=ovd-desktop&redirect_uri=http%3A%2F%2Flocalhost%3A19847%2Fcallback&response_type=code&scope=openid\+profile\+email\+roles\+customer_info\+offline_access&state=[0-9a-f]{64}&nonce=[0-9a-f]{64}&code_challenge=[A-Za-z0-9_-]{43}&code_challenge_method=S256$/,
    );
    assert.equal(readBrowserLog(browserLog).followed[0].callback_status, 200);
    const [token] = await standin.requests('POST account /connect/token');
    assert.match(
      token.body,
      /^grant_type=authorization_code&code=[^&]+&redirect_uri=http%3A%2F%2Flocalhost%3A19847%2Fcallback&client_id=ovd-desktop&code_verifier=[A-Za-z0-9_-]{43}$/,
    );

    const account = await standin.state();
    assert.deepEqual(account.codes.map((c) => c.used), [true]);
    const access = await keyringEntry('AUTH_TOKEN');
    const refresh = await keyringEntry('REFRESH_TOKEN');
    assert.ok(account.access_tokens.some((t) => t.token === access), 'AUTH_TOKEN is the issued access token');
    assert.ok(account.refresh_tokens.some((t) => t.token === refresh && t.active), 'REFRESH_TOKEN is the issued refresh token');
    assert.match(await keyringEntry('ID_TOKEN'), /^[\w-]+\.[\w-]+\.$/);
    const expiresAt = Number(await session.execute("return localStorage.getItem('ovd_auth_expires_at')"));
    assert.ok(expiresAt >= before + 3_600_000 && expiresAt <= Date.now() + 3_600_000, `expiry ${expiresAt}`);
    assert.equal(await call('auth.getAccessToken'), access);
  });

  it('reads the profile and the proxy key of the signed-in account', async () => {
    const profile = await call('accountProfile.fetchProfile');
    assert.equal(profile.email, 'ada.lovelace@example.com');
    assert.equal(profile.creditBalance, 25);
    assert.equal(profile.totalAvailableUsd, 30);
    assert.equal(await call('accountProfile.fetchOrvaKey'), (await standin.state()).orva_key);
  });

  it('asks the proxy one chat question with the proxy key, the sign-in token and the client id', async () => {
    const { orva_key: orvaKey, access_tokens: tokens } = await standin.state();
    const endpoint = await session.execute('return window.__ovdTest.settings.getState().orvaEndpoint');
    const messages = [{ role: 'user', content: 'hello there' }];
    const result = await call('chatClient.chatCompletion', endpoint, orvaKey, messages, 'gpt-4o-mini');
    assert.equal(result.status, 200);
    assert.equal(result.data.choices[0].message.content, 'hello there');
    assert.equal(result.headers['x-orva-tokens-saved'], '40');
    const [sent] = await standin.requests('POST proxy /v1/chat/completions');
    assert.equal(sent.headers['x-orva-key'], orvaKey);
    assert.equal(sent.headers['x-client-id'], 'ovd');
    assert.ok(tokens.some((t) => sent.headers.authorization === `Bearer ${t.token}`), 'the bearer is the sign-in token');
    assert.deepEqual(sent.json, { model: 'gpt-4o-mini', messages });
  });

  it('makes the signed-in subject the local user, moving the rows of the same person', async () => {
    await call('persistence.saveSetting', 'USER_ID', 'legacy-device-id');
    await call('persistence.saveSetting', 'USER_EMAIL', 'Ada.Lovelace@example.com');
    const insert = await session.invoke('plugin:sql|execute', {
      db: 'sqlite:ovd.db',
      query: "INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES ('e2e-c1', 't', 'x', 'x', 'legacy-device-id')",
      values: [],
    });
    assert.equal(insert.ok, true, insert.error);
    await call('accountProfile.syncUserIdFromIdToken');
    assert.equal(await call('persistence.loadSetting', 'USER_ID'), 'standin-user-1');
    const rows = await session.invoke('plugin:sql|select', {
      db: 'sqlite:ovd.db',
      query: "SELECT user_id FROM conversations WHERE id = 'e2e-c1'",
      values: [],
    });
    assert.deepEqual(rows.value, [{ user_id: 'standin-user-1' }]);
  });

  it('pushes a preference, and pulls the account’s on window focus', async () => {
    await call('sync.pushTheme', 'light');
    const [put] = await standin.requests('PUT account /api/me/theme');
    assert.deepEqual(put.json, { theme: 'light' });
    assert.match(put.headers.authorization, /^Bearer /);
    assert.equal((await standin.state()).profile.preferredTheme, 'light');

    await standin.seed({ profile: { preferredCulture: 'nb-NO', credits: { balance: 7.5 } } });
    await call('sync.installApiSettingsFocusSync');
    await session.execute("window.dispatchEvent(new Event('focus'))");
    await waitFor(() => session.execute("return window.__ovdTest.settings.getState().language === 'nb'"), {
      what: 'the pulled language',
    });
    assert.equal(await session.execute('return window.__ovdTest.settings.getState().creditBalance'), 7.5);
  });

  it('keeps a queued write through a hard kill and delivers it after the restart with the same key', async () => {
    await standin.script('PUT account /api/me/currency', { drop: true, forever: true });
    await call('sync.pushCurrency', 'nok');
    const [queued] = await call('outbox.listOutbox');
    assert.equal(queued.kind, 'currency');
    assert.equal(queued.body, '{"currency":"NOK"}');
    assert.equal(queued.attempts, 0);
    await standin.clearScripts();
    await standin.clearRequests();

    await stopProgram({ kill: true });
    await startProgram();
    // The start-up's outbox worker delivers the kept row at once.
    const [delivered] = await waitFor(async () => {
      const found = await standin.requests('PUT account /api/me/currency');
      return found.length > 0 ? found : null;
    }, { what: 'the queued write after the restart' });
    assert.equal(delivered.headers['idempotency-key'], queued.id);
    assert.deepEqual(delivered.json, { currency: 'NOK' });
    assert.match(delivered.headers.authorization, /^Bearer /);
    await waitFor(async () => (await call('outbox.listOutbox')).length === 0, { what: 'the delivered row to leave the outbox' });
    assert.equal((await standin.state()).profile.preferredCurrency, 'NOK');
  });

  it('logs no token and no proxy key', async () => {
    const account = await standin.state();
    consoleText += driver.output;
    assert.ok(consoleText.includes('[auth]'), 'the console of the page is seen');
    const secrets = [
      ...account.access_tokens.map((t) => t.token),
      ...account.refresh_tokens.map((t) => t.token),
      account.orva_key,
    ].filter(Boolean);
    for (const secret of secrets) assert.equal(consoleText.includes(secret), false, `a console line holds ${secret.slice(0, 12)}…`);
  });
});

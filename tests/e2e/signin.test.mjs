// The sign-in road of the real program against the OrvaCo stand-in and the
// fake browser: a first start through the sign-in and welcome views into
// the chat (or, with own keys, onto the keys page), a signed-in restart,
// what the server's failures do to the start, and what a logout leaves.
// Screenshots of each screen and state.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { saveScreen, screens, screensAtSizes } from './lib/screens.mjs';
import { fakeBrowserEnv, fakeBrowserPath, readBrowserLog, Standin } from './lib/standin.mjs';
import { Driver, forgetStoredSignIn, makeHome, waitFor } from './lib/webdriver.mjs';

const identifier = 'test.orvaco.vendrel';
const click = (session, selector) =>
  session.execute('const el = document.querySelector(arguments[0]); if (!el) throw new Error("no " + arguments[0]); el.click();', [selector]);
const pathOf = async (session) => new URL(await session.url()).pathname;
const textOf = (session, selector) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null', [selector]);

const select = async (session, query, values = []) => {
  const r = await session.invoke('plugin:sql|select', { db: 'sqlite:ovd.db', query, values });
  assert.equal(r.ok, true, r.error);
  return r.value;
};
const credential = async (session, key) => (await session.invoke('get_credential', { key })).value;

let standin;
let dir;
before(async () => {
  standin = await Standin.start();
  dir = mkdtempSync(join(makeHome(), 'signin-'));
});
after(async () => {
  await standin?.stop();
  rmSync(dir, { recursive: true, force: true });
});

describe('a first sign-in and a restart', () => {
  const home = makeHome();
  const dialogs = join(home, 'dialogs.json');
  let driver;
  let session;
  const start = async () => {
    driver = await Driver.start({
      home,
      keepHome: true,
      env: { ...standin.env(), ...fakeBrowserEnv(join(dir, 'browser.jsonl')), OVD_TEST_DIALOG_ANSWERS: dialogs },
    });
    session = await driver.newSession();
  };
  const stop = async () => {
    await session?.close();
    await driver?.stop();
  };
  before(async () => {
    await standin.reset();
    writeFileSync(dialogs, JSON.stringify({ message: [] }));
    await start();
    await session.waitForTestId('onboarding-view', 30000);
  });
  after(async () => {
    await stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('signs in through the browser, records the identity and opens the welcome with the account\'s balance', async () => {
    await click(session, '[data-testid="signin-button"]');
    await session.waitForTestId('get-started-view', 30000);
    assert.equal(await pathOf(session), '/welcome');
    const [authorize] = await standin.requests('GET account /connect/authorize');
    assert.ok(authorize, 'the browser was sent to the authorize page');
    assert.deepEqual(await select(session, "SELECT value FROM settings WHERE key IN ('USER_ID', 'USER_EMAIL') ORDER BY key DESC"), [
      { value: 'standin-user-1' },
      { value: 'ada.lovelace@example.com' },
    ]);
    await waitFor(async () => (await credential(session, 'ORVA_API_KEY')) === 'orva_sk_standin_0001', { what: 'the proxy key' });
    const audit = await select(session, 'SELECT category, action FROM audit_log');
    assert.deepEqual(audit, [{ category: 'auth', action: 'auth.login.success' }]);
    await screens(session, 'get-started-signed-in');
  });

  it('continues with credits into the chat, the balance applied at sign-in', async () => {
    await click(session, '[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('app-layout');
    await waitFor(async () => (await pathOf(session)) === '/chat', { what: 'the chat' });
    const [stored] = await standin.requests('PUT account /api/me/customer-type');
    assert.deepEqual(stored?.json, { customer_type: 'credit' });
    await waitFor(async () => (await textOf(session, '[data-testid="balance-pill"]'))?.includes('$25.0000'), { what: 'the balance' });
    await screens(session, 'frame-signed-in');
  });

  it('shows the About box with the version', async () => {
    await click(session, '[data-testid="menu-help"]');
    await click(session, '[role="menu"] button:last-child');
    const calls = await waitFor(() => JSON.parse(readFileSync(dialogs, 'utf8')).calls, { what: 'the About box' });
    const text = calls[0].args.message;
    assert.ok(text.startsWith('Orva Vendrel v1.53.109\n\nAI traffic control through TRELM\n\n'), text);
    assert.ok(text.includes('https://orvaco.test'), text);
  });

  it('on a restart opens the chat directly and welcomes the user back', async () => {
    await stop();
    await start();
    await session.waitForTestId('welcome-back-toast', 30000);
    await waitFor(async () => (await pathOf(session)) === '/chat', { what: 'the chat' });
    assert.match(await textOf(session, '[data-testid="welcome-back-toast"]'), /Welcome back, Ada Lovelace.*\$25\.0000/);
    // The toast lasts 4 s: the screenshots follow at once.
    await screens(session, 'welcome-back-toast');
    assert.ok((await standin.requests('GET account /api/me')).length >= 2);
  });

  it('logs out to the sign-in view, keeping the identity rows, forgetting the sign-in and revoking it', async () => {
    const refreshToken = await credential(session, 'REFRESH_TOKEN');
    assert.ok(refreshToken, 'a stored refresh token');
    await click(session, '[data-testid="title-logout"]');
    await session.waitForTestId('logout-dialog');
    await click(session, '[data-testid="logout-dialog"] [role="dialog"] button.bg-orva-danger');
    await session.waitForTestId('onboarding-view');
    for (const key of ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN', 'ORVA_API_KEY']) {
      assert.equal(await credential(session, key), null, key);
    }
    const [revocation] = await standin.requests('POST account /connect/revocation');
    assert.deepEqual(Object.fromEntries(new URLSearchParams(revocation.body)), {
      token: refreshToken,
      token_type_hint: 'refresh_token',
      client_id: 'ovd-desktop',
    });
    assert.ok((await standin.state()).refresh_tokens.some((t) => t.token === refreshToken && !t.active), 'the refresh token is void');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="signin-session-ended"]\')'), null, 'a logout is no ended session');
    assert.deepEqual(await select(session, "SELECT value FROM settings WHERE key = 'USER_ID'"), [{ value: 'standin-user-1' }]);
    const audit = await select(session, 'SELECT action FROM audit_log ORDER BY ts');
    assert.deepEqual(audit.map((r) => r.action), ['auth.login.success', 'auth.logout']);
    await session.execute('history.pushState(null, "", "/chat"); dispatchEvent(new PopStateEvent("popstate"));');
    await waitFor(async () => (await pathOf(session)) === '/onboarding', { what: '/chat to lead to the sign-in view' });
  });
});

describe('a first sign-in with own provider keys', () => {
  let driver;
  let session;
  before(async () => {
    await standin.reset();
    driver = await Driver.start({ env: { ...standin.env(), ...fakeBrowserEnv(join(dir, 'own-key.jsonl')) } });
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
  });

  it('lands on the page where the key is added, and stays there', async () => {
    await click(session, '[data-testid="signin-button"]');
    await session.waitForTestId('get-started-view', 30000);
    await session.execute('document.querySelectorAll(\'[data-testid="get-started-view"] [role="radio"]\')[1].click()');
    await click(session, '[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('my-api-keys-view', 30000);
    assert.equal(await pathOf(session), '/my-api-keys');
    // The chat once took over a few milliseconds later: the page must still be there well after.
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await pathOf(session), '/my-api-keys');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="my-api-keys-view"]\') !== null'), true);
    const [stored] = await standin.requests('PUT account /api/me/customer-type');
    assert.deepEqual(stored?.json, { customer_type: 'api' });
  });
});

describe('the sign-in view while waiting and after a failure', () => {
  let driver;
  let session;
  before(async () => {
    await standin.reset();
    driver = await Driver.start({ env: { ...standin.env(), ...fakeBrowserEnv(join(dir, 'idle.jsonl'), { follow: false }) } });
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
  });

  it('waits for the browser, and cancels back to idle', async () => {
    await click(session, '[data-testid="signin-button"]');
    await waitFor(async () => (await session.execute('return document.querySelector(\'[data-testid="onboarding-view"]\').dataset.phase')) === 'awaiting', {
      what: 'the awaiting phase',
    });
    await screens(session, 'signin-awaiting');
    await session.execute('[...document.querySelectorAll(\'[data-testid="onboarding-view"] button\')].find((b) => b.textContent === "Cancel").click()');
    await waitFor(async () => (await session.execute('return document.querySelector(\'[data-testid="signin-button"]\').disabled')) === false, {
      what: 'the button after the cancelled wait',
    });
  });

  it('shows the error of a refused sign-in, with its trace', async () => {
    await session.close();
    await driver.stop();
    await standin.seed({ authorize: { mode: 'error', error: 'access_denied' } });
    driver = await Driver.start({ env: { ...standin.env(), ...fakeBrowserEnv(join(dir, 'error.jsonl')) } });
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
    await click(session, '[data-testid="signin-button"]');
    await waitFor(async () => (await session.execute('return document.querySelector(\'[data-testid="onboarding-view"]\').dataset.phase')) === 'error', {
      what: 'the error phase',
      timeout: 30000,
    });
    await click(session, '[data-testid="signin-trace"] button');
    await screens(session, 'signin-error-trace');
    assert.equal(await credential(session, 'AUTH_TOKEN'), null);
  });
});

describe('a sign-in the server ends', () => {
  it('signs out to the sign-in view with a line that says why when the server refuses the renewal', async () => {
    await standin.reset();
    const driver = await Driver.start({ env: { ...standin.env(), ...fakeBrowserEnv(join(dir, 'ended.jsonl')) } });
    let session;
    try {
      session = await driver.newSession();
      await session.waitForTestId('onboarding-view', 30000);
      await click(session, '[data-testid="signin-button"]');
      await session.waitForTestId('get-started-view', 30000);
      await click(session, '[data-testid="get-started-view"] button.w-full');
      await session.waitForTestId('app-layout', 30000);

      // The account server ended the session: its refresh token is refused,
      // and the access token has run out. The next account call finds out.
      await standin.script('POST account /connect/token', {
        status: 400,
        json: { error: 'invalid_grant', error_description: 'refresh token is no longer valid' },
      });
      await session.execute("localStorage.setItem('ovd_auth_expires_at', String(Date.now() - 1000))");
      await click(session, '[data-testid="balance-refresh"]');
      await session.waitForTestId('onboarding-view', 30000);
      const line = await session.waitForTestId('signin-session-ended', 10000);
      assert.equal(
        await session.text(line),
        'You were signed out because your session could no longer be renewed. Sign in again to continue.',
      );
      for (const key of ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN']) assert.equal(await credential(session, key), null, key);
      await screensAtSizes(session, 'signin-session-ended');

      // Signing in again takes the line away.
      await click(session, '[data-testid="signin-button"]');
      await session.waitForTestId('app-layout', 30000);
      await click(session, '[data-testid="title-logout"]');
      await session.waitForTestId('logout-dialog');
      await click(session, '[data-testid="logout-dialog"] [role="dialog"] button.bg-orva-danger');
      await session.waitForTestId('onboarding-view');
      assert.equal(await session.execute('return document.querySelector(\'[data-testid="signin-session-ended"]\')'), null);
    } finally {
      await session?.close();
      await driver.stop();
    }
  });
});

// Any web page in the user's browser, or any local program, can send a
// request to the sign-in listener: one that does not carry this sign-in's
// state is answered 400 and leaves the wait to the browser's real redirect.
describe('a sign-in that a stray callback reaches first', () => {
  let driver;
  let session;
  const log = () => join(dir, 'stray.jsonl');
  before(async () => {
    await standin.reset();
    driver = await Driver.start({ env: { ...standin.env(), ...fakeBrowserEnv(log(), { follow: false }) } });
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
  });

  it('answers the stray callbacks 400 and signs in with the browser\'s redirect after them', async () => {
    await click(session, '[data-testid="signin-button"]');
    const [address] = await waitFor(() => readBrowserLog(log()).opened.length > 0 && readBrowserLog(log()).opened, {
      what: 'the authorize address in the browser',
    });
    const stray = async (path) => {
      for (;;) {
        try {
          return (await fetch(`http://127.0.0.1:19847${path}`)).status;
        } catch (e) {
          if (e.cause?.code !== 'ECONNREFUSED') throw e;
          await new Promise((r) => setTimeout(r, 50)); // the listener binds just after the browser opens
        }
      }
    };
    for (const path of ['/callbackX?state=wrong', '/callback?code=stolen&state=wrong', '/callback?code=stolen']) {
      assert.equal(await stray(path), 400, path);
    }
    const phase = () => session.execute('return document.querySelector(\'[data-testid="onboarding-view"]\')?.dataset.phase');
    assert.equal(await phase(), 'awaiting');
    // Now the browser walks the sign-in page to the real redirect.
    const walked = join(dir, 'stray-walked.jsonl');
    await promisify(execFile)(process.execPath, [fakeBrowserPath, address], {
      env: { ...process.env, ...standin.env(), ...fakeBrowserEnv(walked) },
    });
    assert.equal(readBrowserLog(walked).followed[0]?.callback_status, 200, JSON.stringify(readBrowserLog(walked)));
    await session.waitForTestId('get-started-view', 30000);
    assert.ok(await credential(session, 'AUTH_TOKEN'), 'signed in');
    const [token] = await standin.requests('POST account /connect/token');
    assert.ok(!new URLSearchParams(token.body).get('code').includes('stolen'), 'the stray code never reached the server');
  });
});

describe('a signed-in start while the account server fails', () => {
  const cases = [
    ['answers /api/me with 500', 'profile-500', { status: 500, forever: true }],
    ['never answers /api/me', 'profile-hang', { hang: true, forever: true }],
  ];
  for (const [what, name, answer] of cases) {
    it(`${what}: the chat still opens, and the profile is retried`, async () => {
      await standin.reset();
      const home = makeHome();
      // Sign in once to leave a stored sign-in behind.
      let driver = await Driver.start({ home, keepHome: true, env: { ...standin.env(), ...fakeBrowserEnv(join(dir, `${name}.jsonl`)) } });
      let session = await driver.newSession();
      await session.waitForTestId('onboarding-view', 30000);
      await click(session, '[data-testid="signin-button"]');
      await session.waitForTestId('get-started-view', 30000);
      await click(session, '[data-testid="get-started-view"] button.w-full');
      await session.waitForTestId('app-layout', 30000);
      await session.close();
      await driver.stop();

      await standin.script('GET account /api/me', answer);
      const started = Date.now();
      driver = await Driver.start({ home, env: standin.env() });
      session = undefined;
      try {
        session = await driver.newSession();
        if (answer.hang) {
          await session.waitForTestId('splash', 10000);
          // The splash has no switches; its text is the same in both languages.
          await saveScreen(session, 'splash-dark');
          await session.execute('document.documentElement.classList.remove("dark")');
          await saveScreen(session, 'splash-light');
          await session.execute('document.documentElement.classList.add("dark")');
        }
        await session.waitForTestId('app-layout', 40000);
        const waited = Date.now() - started;
        await waitFor(async () => (await pathOf(session)) === '/chat', { what: 'the chat' });
        // The splash gives the account part at most 15 s; the bound leaves room
        // for starting the program on a loaded machine and still shows a hang.
        if (answer.hang) assert.ok(waited < 45000, `the splash held ${waited} ms`);
        if (!answer.hang) {
          await waitFor(async () => (await standin.requests('GET account /api/me')).length >= 3, { what: 'the two retries', timeout: 15000 });
        }
        await forgetStoredSignIn(session);
      } finally {
        await session?.close();
        await driver.stop();
        rmSync(home, { recursive: true, force: true });
      }
    });
  }
});

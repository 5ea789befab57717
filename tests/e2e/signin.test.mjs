// The sign-in road of the real program against the OrvaCo stand-in and the
// fake browser: a first start through the sign-in and welcome views into
// the chat (or, with own keys, onto the keys page), a signed-in restart,
// what the server's failures do to the start, and what a logout leaves.
// Screenshots of each screen and state.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { saveScreen, screens } from './lib/screens.mjs';
import { fakeBrowserEnv, Standin } from './lib/standin.mjs';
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

  it('logs out to the sign-in view, keeping the identity rows and forgetting the sign-in', async () => {
    await click(session, '[data-testid="title-logout"]');
    await session.waitForTestId('logout-dialog');
    await click(session, '[data-testid="logout-dialog"] [role="dialog"] button.bg-orva-danger');
    await session.waitForTestId('onboarding-view');
    for (const key of ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN', 'ORVA_API_KEY']) {
      assert.equal(await credential(session, key), null, key);
    }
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

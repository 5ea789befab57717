// What the real program says when what it stands on is gone: signed in
// against an account server whose profile, proxy key and catalogue answer
// 404 (and then cannot be reached at all), the title bar shows no balance
// rather than $0, the model picker ends its wait with a retry, and a send
// says that the models could not be loaded; the connectivity banner keeps its
// own rules, and everything comes back once the server answers. A database
// file that cannot be written (made immutable between two starts) is said in
// the frame. Screenshots of each state in both languages and themes, at the
// window's default and minimum sizes, go to build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { askInChat } from './lib/chat.mjs';
import { click, logOut, startSignedIn } from './lib/frame.mjs';
import { screensAtSizes, useLanguage } from './lib/screens.mjs';
import { LOST_ACCOUNT_ENDPOINTS, Standin } from './lib/standin.mjs';
import { signInProgram, textOf } from './lib/usageSession.mjs';
import { Driver, makeHome, waitFor } from './lib/webdriver.mjs';

const IDENTIFIER = 'test.orvaco.vendrel';
const BALANCE_UNKNOWN = 'Balance unknown: the account server has not sent it yet. It appears here as soon as the server answers.';
const MODELS_FAILED = { en: 'Could not load the models', nb: 'Kunne ikke laste modellene' };
const NOT_SENT = '⚠️ The models could not be loaded, so nothing was sent. Check the connection, then choose Try again in the model picker.';
const pickerText = (session) => textOf(session, '[data-testid="model-picker-current"]');
const balanceReason = (session) =>
  session.execute('return document.querySelector(\'[data-testid="balance-unknown"]\')?.getAttribute("title") ?? null');
const focusWindow = (session) => session.execute('window.dispatchEvent(new Event("focus"))');

describe('signed in against a lost account server', () => {
  let standin;
  let driver;
  let session;

  before(async () => {
    standin = await Standin.start();
    await standin.loseAccountServer();
    driver = await Driver.start({ env: standin.env() });
    session = await driver.newSession();
    // No proxy key stored: the page asks the lost server for it.
    await startSignedIn(session, standin, { orvaKey: false });
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
    await standin?.stop();
  });

  it('shows the balance as unknown, ends the picker’s wait with a retry, and says why a send goes nowhere', async () => {
    await waitFor(async () => (await balanceReason(session)) === BALANCE_UNKNOWN, { what: 'the unknown balance' });
    assert.equal((await textOf(session, '[data-testid="balance-pill"] [aria-hidden]'))?.trim(), '—');
    assert.doesNotMatch(await textOf(session, '[data-testid="title-bar"]'), /\$/);
    await waitFor(async () => (await pickerText(session)) === MODELS_FAILED.en, { what: 'the picker’s failure' });
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="model-picker-retry"]\').getAttribute("aria-label")'), 'Try again');
    for (const endpoint of LOST_ACCOUNT_ENDPOINTS) assert.ok((await standin.requests(endpoint)).length > 0, `${endpoint} was asked`);
    // The server answers its health probe: 404s are no reason for the offline banner.
    assert.equal(await textOf(session, '[data-testid="offline-banner"]'), null);

    const reply = await askInChat(session, 'Hello');
    assert.equal(reply.content, NOT_SENT);
    assert.deepEqual(await standin.requests((e) => e.path === '/v1/chat/completions'), []);
    await screensAtSizes(session, 'lost-account-server');
  });

  it('keeps saying so when the server cannot be reached, with the offline banner, and recovers when it answers', async () => {
    await standin.loseAccountServer({ drop: true });
    await standin.script('GET account /api/health', { drop: true, forever: true }, { replace: true });
    const asked = (await standin.requests('GET account /api/catalog/v1/bootstrap')).length;
    await focusWindow(session);
    await session.waitForTestId('offline-banner', 15000);
    await click(session, '[data-testid="model-picker-retry"]');
    await waitFor(async () => (await standin.requests('GET account /api/catalog/v1/bootstrap')).length > asked, { what: 'the retry’s request' });
    await waitFor(async () => (await pickerText(session)) === MODELS_FAILED.en, { what: 'the picker’s failure again' });
    assert.equal(await balanceReason(session), BALANCE_UNKNOWN);
    await useLanguage(session, 'nb');
    assert.equal(await pickerText(session), MODELS_FAILED.nb);
    await useLanguage(session, 'en');
    await screensAtSizes(session, 'unreachable-account-server');

    await standin.clearScripts();
    await focusWindow(session);
    await waitFor(async () => (await textOf(session, '[data-testid="offline-banner"]')) === null, { what: 'back online' });
    await click(session, '[data-testid="model-picker-retry"]');
    await waitFor(async () => !(await session.execute('return document.querySelector(\'[data-testid="model-picker-button"]\').disabled')), {
      what: 'the models',
    });
    assert.equal(await textOf(session, '[data-testid="model-picker-retry"]'), null);
    await click(session, '[data-testid="balance-refresh"]');
    await waitFor(async () => (await textOf(session, '[data-testid="balance-pill"]'))?.includes('$25.0000'), { what: 'the balance' });
    await logOut(session);
  });
});

describe('a database file that cannot be written', () => {
  const home = makeHome();
  const dbFile = join(home, 'config', IDENTIFIER, 'ovd.db');
  let standin;
  let driver;
  let session;
  let immutable = false;

  before(async () => {
    standin = await Standin.start();
    driver = await Driver.start({ env: standin.env(), home, keepHome: true });
    session = await driver.newSession();
    await signInProgram(session, standin);
    await session.close();
    await driver.stop();
    // Even root cannot write an immutable file; the folder stays writable,
    // so SQLite can keep its shared-memory file beside it.
    execFileSync('chattr', ['+i', dbFile]);
    immutable = true;
    driver = await Driver.start({ env: standin.env(), home, keepHome: true });
    session = await driver.newSession();
  });
  after(async () => {
    if (session) await logOut(session).catch(() => undefined);
    await session?.close();
    await driver?.stop();
    await standin?.stop();
    if (immutable) execFileSync('chattr', ['-i', dbFile]);
    rmSync(home, { recursive: true, force: true });
  });

  it('opens the frame and says that changes are not being saved', async () => {
    await session.waitForTestId('unsaved-changes-banner', 30000);
    assert.match(await textOf(session, '[data-testid="unsaved-changes-banner"]'), /^Changes are not being saved The local database cannot be written: its file is read-only\./);
    assert.equal(await session.execute('return document.querySelectorAll(\'[data-testid="unsaved-changes-banner"]\').length'), 1);
    await screensAtSizes(session, 'database-read-only');
  });
});

// The page's root in the real program: where each sign-in state lands, the
// application frame with its menu, sidebar, shortcuts and dialogs, and the
// two themes. Screenshots of each screen go to build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { click, pathOf } from './lib/frame.mjs';
import { rootClass, saveScreen, screens, useTheme } from './lib/screens.mjs';
import { startChunks } from './lib/startChunks.mjs';
import { binary, Driver, waitFor } from './lib/webdriver.mjs';

describe('a first start on a fresh profile', () => {
  let driver;
  let session;
  before(async () => {
    driver = await Driver.start();
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
  });

  it('lands on the sign-in view, dark from the first paint, with the fonts of the page', async () => {
    assert.equal(await pathOf(session), '/onboarding');
    assert.equal(await rootClass(session), 'dark');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="app-layout"]\')'), null);
    const fonts = await session.executeAsync(
      `const done = arguments[0];
       Promise.all([document.fonts.load('400 14px Inter'), document.fonts.load('500 12px "JetBrains Mono"')]).then(
         ([sans, mono]) => done([sans.length > 0, mono.length > 0,
           [...new Set([...document.querySelectorAll('link[rel=stylesheet]')].map((l) => new URL(l.href).origin))]]),
         (e) => done(String(e)));`,
    );
    assert.deepEqual(fonts, [true, true, ['ovd://localhost']]);
    await screens(session, 'signin-idle');
  });

  it('starts from scripts in ASCII text', () => {
    // A script with one character beyond Latin-1 is kept by the engine at two
    // bytes a character, all of it.
    const chunks = startChunks(binary);
    assert.ok(chunks.some(({ file }) => /^page-.*\.js$/.test(file)), JSON.stringify(chunks));
    const beyondAscii = chunks.filter(({ path }) => /[^\x00-\x7f]/.test(readFileSync(path, 'latin1')));
    assert.deepEqual(beyondAscii.map(({ file }) => file), []);
  });

  it('opens the quick-chat page without a sign-in, and it follows the main window\'s theme', async () => {
    const main = (await session.handles())[0];
    const created = await session.invoke('plugin:window|create', { options: { label: 'quickchat', url: '/quickchat' } });
    assert.deepEqual(created, { ok: true, value: null });
    const quick = await waitFor(async () => (await session.handles()).find((h) => h !== main), { what: 'the quick-chat window' });
    await session.switchTo(quick);
    await session.waitForTestId('quickchat-input');
    assert.equal(await rootClass(session), 'dark');
    await session.switchTo(main);
    await useTheme(session, 'light');
    await session.switchTo(quick);
    await waitFor(async () => (await rootClass(session)) === '', { what: 'the quick-chat page in the light theme' });
    await saveScreen(session, 'quickchat-light');
    await session.switchTo(main);
    await useTheme(session, 'dark');
    await session.switchTo(quick);
    await waitFor(async () => (await rootClass(session)) === 'dark', { what: 'the quick-chat page dark again' });
    await session.switchTo(main);
    await session.invoke('plugin:window|close', { label: 'quickchat' });
    await waitFor(async () => (await session.handles()).length === 1, { what: 'the quick-chat window to close' });
  });

  it('sends every guarded path to the sign-in view', async () => {
    for (const path of ['/chat', '/dashboard', '/savings', '/welcome', '/no-such-page']) {
      await session.execute('history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));', [path]);
      await waitFor(async () => (await pathOf(session)) === '/onboarding', { what: `${path} to redirect` });
    }
  });
});

describe('a stored proxy key without a sign-in token', () => {
  let driver;
  let session;
  before(async () => {
    driver = await Driver.start();
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
    assert.equal((await session.invoke('store_credential', { key: 'ORVA_API_KEY', value: 'orva_e2e_proxy_key' })).ok, true);
    // Not welcomed yet: the page opens the get-started view first.
    await session.navigate('ovd://localhost/index.html');
    await session.waitForTestId('get-started-view', 30000);
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
  });

  it('counts as connected: the get-started view, then the frame on the chat', async () => {
    assert.equal(await pathOf(session), '/welcome');
    await screens(session, 'get-started');
    await click(session, '[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('app-layout');
    assert.equal(await pathOf(session), '/chat');
    // The chat has its own conversation list: no sidebar, no back button.
    assert.equal(await session.execute('return !!document.querySelector(\'[data-testid="sidebar"]\')'), false);
    assert.equal(await session.execute('return !!document.querySelector(\'[data-testid="title-back"]\')'), false);
    await screens(session, 'frame-chat');
  });

  it('navigates by the keyboard shortcuts, and marks the current page in the sidebar', async () => {
    // The shortcuts are ignored in text entry, and the chat holds its message box focused: the focus leaves it first.
    const press = async (keys) => {
      await session.execute('document.activeElement?.blur()');
      execFileSync('xdotool', ['key', keys]);
    };
    for (const [keys, path] of [
      ['ctrl+5', '/dashboard'],
      ['ctrl+6', '/credit-balance'],
      ['ctrl+2', '/lab'],
      ['ctrl+1', '/chat'],
      ['ctrl+4', '/analytics'],
    ]) {
      await press(keys);
      await waitFor(async () => (await pathOf(session)) === path, { what: `${keys} → ${path}` });
    }
    await press('ctrl+shift+3');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await pathOf(session), '/analytics');
    const active = await session.execute('return [...document.querySelectorAll(\'[data-testid="sidebar"] [aria-current="page"]\')].map((b) => b.title)');
    assert.deepEqual(active, ['Analytics']);
  });

  it('shows the frame with a menu open and the sidebar at both widths', async () => {
    await click(session, '[data-testid="sidebar"] button[title="Dashboard"]');
    await waitFor(async () => (await pathOf(session)) === '/dashboard', { what: 'the dashboard' });
    await screens(session, 'frame-sidebar-expanded');
    await click(session, '[data-testid="menu-view"]');
    await session.waitForTestId('menu-view');
    await screens(session, 'frame-menu-view-open');
    await click(session, '[data-testid="menu-view"]');
    await click(session, '[data-testid="sidebar"] button');
    await waitFor(() => session.execute('return document.querySelector(\'[data-testid="sidebar"]\').dataset.collapsed === "true"'), {
      what: 'the collapsed sidebar',
    });
    await new Promise((r) => setTimeout(r, 300));
    await screens(session, 'frame-sidebar-collapsed');
    await click(session, '[data-testid="sidebar"] button');
  });

  it('asks before logging out and ends on the sign-in view', async () => {
    await click(session, '[data-testid="title-logout"]');
    await session.waitForTestId('logout-dialog');
    await screens(session, 'logout-dialog');
    await click(session, '[data-testid="logout-dialog"] [role="dialog"] button.bg-orva-danger');
    await session.waitForTestId('onboarding-view');
    assert.equal(await pathOf(session), '/onboarding');
    assert.deepEqual(await session.invoke('get_credential', { key: 'ORVA_API_KEY' }), { ok: true, value: null });
  });
});

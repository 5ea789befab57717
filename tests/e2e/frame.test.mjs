// The application frame of the real program, connected by a stored proxy key
// against the OrvaCo stand-in: the design tokens with their entity tag, the
// title bar's drag region and window buttons under a window manager, the
// File menu's export through the preset save dialog, and the
// error screen (reached by handing the frame a broken settings value through
// the test build's page seam) in both languages and themes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as pause } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';
import { click, goTo, pathOf } from './lib/frame.mjs';
import { saveScreen } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver, forgetStoredSignIn, makeHome, waitFor } from './lib/webdriver.mjs';

const TOKENS = 'GET account /api/design-tokens';

/** The main window's [x, y, width, height] as the X server has it. */
function mainWindowRect() {
  const id = execFileSync('xdotool', ['search', '--name', '^Orva Vendrel$']).toString().trim().split('\n')[0];
  const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', id]).toString();
  return ['X', 'Y', 'WIDTH', 'HEIGHT'].map((k) => Number(new RegExp(`^${k}=(\\d+)`, 'm').exec(geometry)[1]));
}

const isMaximized = async (session) => (await session.invoke('plugin:window|is_maximized')).value;
const isMinimized = async (session) => (await session.invoke('plugin:window|is_minimized')).value;

describe('the frame', () => {
  let standin;
  let driver;
  let session;
  const home = makeHome();
  const answers = join(home, 'dialog-answers.json');
  before(async () => {
    standin = await Standin.start();
    await standin.script(TOKENS, { etag: '"tokens-1"', json: { tokens: { 'orva-accent': '#ff00aa' } }, forever: true });
    writeFileSync(answers, JSON.stringify({}));
    driver = await Driver.start({ home, env: { ...standin.env(), OVD_TEST_DIALOG_ANSWERS: answers } });
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
    // A stored proxy key counts as connected without a sign-in.
    assert.equal((await session.invoke('store_credential', { key: 'ORVA_API_KEY', value: 'orva_e2e_proxy_key' })).ok, true);
    await session.navigate('ovd://localhost/index.html');
    await session.waitForTestId('get-started-view', 30000);
    await click(session, '[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('app-layout');
    await goTo(session, '/dashboard');
  });
  after(async () => {
    if (session) await forgetStoredSignIn(session).catch(() => undefined);
    await session?.close();
    await driver?.stop();
    await standin?.stop();
  });

  it('applies the design tokens at start, and revalidates them with the entity tag, keeping them on 304', async () => {
    const accent = () => session.execute("return document.documentElement.style.getPropertyValue('--color-orva-accent')");
    await waitFor(async () => (await accent()) === '#ff00aa', { what: 'the served accent on the root element' });
    const [first] = await standin.requests(TOKENS);
    assert.equal(first.query, 'app=ovd');
    assert.equal(first.headers['if-none-match'], undefined);
    // The same answer through the host: 304 and no body on a matching tag.
    const direct = await session.invoke('http_request', {
      req: { url: 'https://orvaco.test/api/design-tokens?app=ovd', method: 'GET', headers: { 'If-None-Match': '"tokens-1"' }, body: null },
    });
    assert.equal(direct.ok, true);
    assert.equal(direct.value.status, 304);
    assert.equal(direct.value.body, '');
    // The page's own revalidation sends its tag and keeps the set.
    await session.execute("document.documentElement.style.removeProperty('--color-orva-accent')");
    await session.executeAsync('const done = arguments[0]; window.__ovdTest.designTokens.bootstrapDesignTokens().then(done, (e) => done(String(e)));');
    const again = (await standin.requests(TOKENS)).filter((r) => r.headers['if-none-match'] === '"tokens-1"');
    assert.ok(again.length >= 1, 'a revalidation with the entity tag');
    assert.equal(await accent(), '#ff00aa');
    // The stylesheet's own accent again for the screens after this.
    await session.execute("document.documentElement.style.removeProperty('--color-orva-accent')");
  });

  it('moves by its title bar and minimises, maximises and restores through its window buttons', async () => {
    const button = (name) => `[data-testid="title-bar"] button[aria-label="${name}"]`;
    await waitFor(() => isMaximized(session), { what: 'main maximised at start' });
    await click(session, button('Maximize'));
    await waitFor(async () => !(await isMaximized(session)), { what: 'main restored by its button' });
    await waitFor(() => mainWindowRect()[2] === 1200, { what: 'main at its own width' });
    const [x, y] = mainWindowRect();
    // A free stretch of the drag region: left of the title bar's middle, below nothing else.
    const [rx, ry, rw, rh] = await session.execute(
      "const r = document.querySelector('[data-ovd-drag-region]').getBoundingClientRect(); return [r.x, r.y, r.width, r.height];",
    );
    const xd = (...args) => execFileSync('xdotool', args.map(String));
    const fromX = x + rx + rw / 3;
    const fromY = y + ry + rh / 2;
    xd('mousemove', fromX, fromY);
    await pause(150);
    xd('mousedown', 1);
    await pause(250);
    xd('mousemove', fromX + 40, fromY + 30);
    await pause(150);
    xd('mousemove', fromX + 80, fromY + 60);
    await pause(150);
    xd('mouseup', 1);
    await waitFor(() => mainWindowRect()[0] === x + 80, { what: 'main moved by its title bar' });
    assert.deepEqual(mainWindowRect().slice(0, 2), [x + 80, y + 60]);

    await click(session, button('Maximize'));
    await waitFor(() => isMaximized(session), { what: 'main maximised by its button' });
    await click(session, button('Minimize'));
    await waitFor(() => isMinimized(session), { what: 'main minimised by its button' });
    assert.deepEqual(await session.invoke('plugin:window|unminimize'), { ok: true, value: null });
    await waitFor(async () => !(await isMinimized(session)), { what: 'main back' });
    assert.equal(await pathOf(session), '/dashboard');
  });

  it('exports the active conversation from the File menu through the save dialog, and says so when there is none', async () => {
    const target = join(home, 'exported.json');
    writeFileSync(answers, JSON.stringify({ save: [target], message: [null] }));
    const exportEntry = async () => {
      await click(session, '[data-testid="menu-file"]');
      await session.execute(
        `const item = [...document.querySelectorAll('[data-testid="menu-bar"] [role="menu"] button')].find((b) => b.textContent.startsWith('Export'));
         item.click();`,
      );
    };
    // Nothing open: a message box, no save dialog.
    await session.execute('window.__ovdTest.chat.store.getState().setActiveConversation(null)');
    await exportEntry();
    await waitFor(() => JSON.parse(readFileSync(answers, 'utf8')).calls?.length === 1, { what: 'the message box' });
    const [box] = JSON.parse(readFileSync(answers, 'utf8')).calls;
    assert.equal(box.cmd, 'plugin:dialog|message');
    assert.equal(box.args.message, 'Start a new conversation or pick one from the list.');

    await session.execute(
      `const chat = window.__ovdTest.chat.store.getState();
       chat.addConversation({ id: 'conv-export', title: 'Budget: Q3 / plans', createdAt: '2026-01-02T03:04:05.000Z', updatedAt: '2026-01-02T03:04:05.000Z' });
       chat.setActiveConversation('conv-export', { skipLoad: true });
       chat.setMessages([{ id: 'm1', convId: 'conv-export', role: 'user', content: 'Hello', ts: '2026-01-02T03:04:06.000Z' }]);`,
    );
    await exportEntry();
    await waitFor(() => JSON.parse(readFileSync(answers, 'utf8')).calls?.length === 2, { what: 'the save dialog' });
    const save = JSON.parse(readFileSync(answers, 'utf8')).calls[1];
    assert.equal(save.cmd, 'plugin:dialog|save');
    assert.equal(save.args.options.defaultPath, 'Budget-Q3-plans.json');
    assert.deepEqual(save.args.options.filters, [{ name: 'JSON', extensions: ['json'] }]);
    const written = await waitFor(() => {
      try {
        return readFileSync(target, 'utf8');
      } catch {
        return null;
      }
    }, { what: 'the export file' });
    const file = JSON.parse(written);
    assert.equal(file.conversation.id, 'conv-export');
    assert.deepEqual(file.messages.map((m) => m.content), ['Hello']);
    assert.match(file.exportedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    // Two-space indentation.
    assert.match(written, /^\{\n {2}"conversation": \{\n {4}"id"/);
  });

  it('shows the error screen when a view fails to draw, in both languages, and Try again brings the frame back', async () => {
    const setSettings = (patch) => session.execute('window.__ovdTest.settings.setState(arguments[0])', [patch]);
    const errorScreen = () => session.execute('return !!document.querySelector(\'[data-testid="error-screen"]\')');
    for (const theme of ['dark', 'light']) {
      for (const language of ['en', 'nb']) {
        await setSettings({ theme, language });
        await waitFor(async () => (await session.execute('return document.documentElement.lang')) === (language === 'nb' ? 'no' : 'en'), {
          what: `the frame in ${language}`,
        });
        // The sidebar reads its group flags from the store: a broken value fails its drawing.
        await setSettings({ sidebarGroupCollapsed: null });
        await waitFor(errorScreen, { what: 'the error screen' });
        const text = await session.execute('return document.querySelector(\'[data-testid="error-screen"]\').innerText');
        assert.match(text, language === 'nb' ? /Prøv igjen/ : /Try again/);
        // The engine's own message only behind the details toggle.
        const details = () => session.execute('return document.querySelector(\'[data-testid="error-screen"] pre\')?.textContent ?? null');
        assert.equal(await details(), null);
        await saveScreen(session, `error-screen-${language}-${theme}`);
        await click(session, '[data-testid="error-screen"] button[aria-expanded]');
        assert.ok((await details())?.length > 0, 'the message under the toggle');
        await saveScreen(session, `error-screen-details-${language}-${theme}`);
        await setSettings({ sidebarGroupCollapsed: {} });
        await session.execute(
          '[...document.querySelectorAll(\'[data-testid="error-screen"] button\')].find((b) => b.textContent === arguments[0]).click()',
          [language === 'nb' ? 'Prøv igjen' : 'Try again'],
        );
        await session.waitForTestId('app-layout');
      }
    }
    await setSettings({ theme: 'dark', language: 'en' });
  });
});

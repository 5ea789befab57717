// Ready to type, in the real program signed in on the stand-in, with the
// real keyboard (xdotool, through the X server and the window manager):
// after the welcome's Continue, after New conversation, after Ctrl+N, after
// picking a conversation and after a send, text typed at once lands in the
// message box; the first Alt+L gives the new quick-chat window the keyboard
// focus and its input takes what is typed at once. Screenshots of the quick
// chat at its minimum size (320 x 200) in both languages and themes, with
// its whole placeholder and with an error shown as one.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { chatState, inputFree } from './lib/chat.mjs';
import { clickAsUser, logOut, pathOf, pressAltL } from './lib/frame.mjs';
import { saveScreen, useLanguage, useTheme } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
const xdotool = (...args) => execFileSync('xdotool', args);
/** Types as the keyboard does, into whatever has the X and page focus. */
const typeKeys = (text) => xdotool('type', '--delay', '20', text);
const activeWindowName = () => {
  try {
    return xdotool('getactivewindow', 'getwindowname').toString().trim();
  } catch {
    return null;
  }
};

let standin;
let driver;
let session;
let main;

before(async () => {
  standin = await Standin.start();
  driver = await Driver.start({ env: standin.env() });
  session = await driver.newSession();
  main = (await session.handles())[0];
});
after(async () => {
  if (session) {
    await session.switchTo(main).catch(() => undefined);
    await logOut(session).catch(() => undefined);
    await session.close();
  }
  await driver?.stop();
  await standin?.stop();
});

const boxValue = () => session.execute('return document.querySelector(\'[data-testid="chat-input"]\')?.value ?? null');

/**
 * Waits until the message box has the page's focus (as a user looks up from
 * the action to the keyboard), types `text` on the keyboard and waits until
 * the box holds exactly it; then empties the box from the keyboard.
 */
async function typedTextLandsInBox(text, what) {
  await waitFor(
    () => session.execute('return document.activeElement === document.querySelector(\'[data-testid="chat-input"]\')'),
    { what: `the message box focused ${what}`, timeout: 5000 },
  );
  typeKeys(text);
  let value;
  await waitFor(async () => (value = await boxValue()) === text, { what: `"${text}" in the message box ${what}`, timeout: 10000 }).catch((e) => {
    throw new Error(`${e.message}; the box holds ${JSON.stringify(value)}`);
  });
  xdotool('key', 'ctrl+a', 'BackSpace');
  await waitFor(async () => (await boxValue()) === '', { what: 'the box emptied' });
}

/** Puts the page's focus on its body, as after a click on nothing. */
const blur = () => session.execute('document.activeElement?.blur()');

describe('ready to type', () => {
  it('after the welcome\'s Continue', async () => {
    await session.waitForTestId('db-ready', 30000);
    await standin.signIn(session);
    await session.navigate('ovd://localhost/index.html');
    await session.waitForTestId('get-started-view', 30000);
    // The keyboard is in the program's window, as for a user who just signed in.
    await waitFor(() => activeWindowName() === 'Orva Vendrel', { what: 'the main window focused by the window manager' });
    await clickAsUser(session, '[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('chat-view');
    assert.equal(await pathOf(session), '/chat');
    await typedTextLandsInBox('straight after the welcome', 'after Continue');
  });

  it('after a send, and after New conversation, Ctrl+N and picking a conversation', async () => {
    await standin.script(CHAT, { stream: { pieces: ['Noted.'], gap_ms: 50 } });
    typeKeys('First question');
    xdotool('key', 'Return');
    await waitFor(async () => (await chatState(session)).messages.length === 2 && (await inputFree(session)), {
      what: 'the answer',
      timeout: 20000,
    });
    await typedTextLandsInBox('after the send', 'after a send');

    await blur();
    await clickAsUser(session, '[data-testid="new-chat"]');
    await typedTextLandsInBox('after new conversation', 'after New conversation');

    await blur();
    xdotool('key', 'ctrl+n');
    await waitFor(async () => (await session.execute('return document.querySelectorAll(\'[data-testid="conversation-entry"]\').length')) === 3, {
      what: 'the conversation of Ctrl+N',
    });
    await typedTextLandsInBox('after ctrl n', 'after Ctrl+N');

    await blur();
    await session.execute(`[...document.querySelectorAll('[data-testid="conversation-entry"]')]
      .find((e) => e.textContent === 'First question').setAttribute('data-pick', '1')`);
    await clickAsUser(session, '[data-pick="1"]');
    await waitFor(async () => (await chatState(session)).messages.length === 2, { what: 'the picked conversation' });
    await typedTextLandsInBox('after picking', 'after picking a conversation');
  });

  it('the first Alt+L gives the new quick-chat window the focus, and typing at once lands in its input', async (t) => {
    if (driver.output.includes('Alt+L could not be registered')) return t.skip('the global shortcut is not part of this build');
    assert.equal(activeWindowName(), 'Orva Vendrel');
    pressAltL();
    // The window manager's focus, read before WebDriver is pointed at the window.
    await waitFor(() => activeWindowName() === 'QuickChat', { what: 'the quick-chat window focused', timeout: 45000 });
    const quick = await waitFor(async () => (await session.handles()).find((h) => h !== main), { what: 'the quick-chat page' });
    await session.switchTo(quick);
    await session.waitForTestId('quickchat-input', 30000);
    assert.equal(
      await session.execute('return document.activeElement === document.querySelector(\'[data-testid="quickchat-input"]\')'),
      true,
      'the quick-chat input has the page focus',
    );
    typeKeys('quick at once');
    await waitFor(async () => (await session.property(await session.find('quickchat-input'), 'value')) === 'quick at once', {
      what: 'the typed text in the quick-chat input',
    });
  });

  it('the quick chat at its minimum size, in both languages and themes, with its placeholder and with an error', async (t) => {
    if (driver.output.includes('Alt+L could not be registered')) return t.skip('the global shortcut is not part of this build');
    await session.switchTo(main);
    assert.deepEqual(await session.invoke('plugin:window|set_size', { label: 'quickchat', width: 320, height: 200 }), { ok: true, value: null });
    const quick = (await session.handles()).find((h) => h !== main);
    for (const theme of ['dark', 'light']) {
      for (const language of ['en', 'nb']) {
        await session.switchTo(main);
        await useTheme(session, theme);
        await useLanguage(session, language);
        await session.switchTo(quick);
        await waitFor(
          async () =>
            (await session.execute('return [document.documentElement.lang, document.documentElement.classList.contains("dark")]')).join() ===
            [language === 'nb' ? 'no' : 'en', theme === 'dark'].join(),
          { what: `the quick chat in ${language} ${theme}` },
        );
        await waitFor(async () => (await session.execute('return innerWidth')) === 320, { what: 'the window at its minimum width' });
        const input = await session.find('quickchat-input');
        await session.execute('const el = document.querySelector(\'[data-testid="quickchat-input"]\'); el.focus(); el.select();');
        xdotool('key', 'BackSpace');
        await waitFor(async () => (await session.property(input, 'value')) === '', { what: 'the input emptied' });
        // The whole placeholder fits the input's text box.
        const fit = await session.execute(`const el = document.querySelector('[data-testid="quickchat-input"]');
          const style = getComputedStyle(el);
          const c = document.createElement('canvas').getContext('2d');
          c.font = style.font;
          const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          return { text: el.placeholder, needed: c.measureText(el.placeholder).width, room };`);
        assert.ok(fit.needed <= fit.room, `the placeholder "${fit.text}" needs ${fit.needed} px of ${fit.room}`);
        await saveScreen(session, `quickchat-minimum-${language}-${theme}`);

        await standin.script(CHAT, { status: 402, json: { error: { message: 'Insufficient balance' } } });
        typeKeys(language === 'nb' ? 'Er det betalt?' : 'Is it paid for?');
        xdotool('key', 'Return');
        const alert = await waitFor(
          () => session.execute('return document.querySelector(\'[data-testid="quickchat-answer"][role="alert"]\')?.textContent ?? null'),
          { what: 'the error shown as an error', timeout: 20000 },
        );
        assert.equal(alert, `${language === 'nb' ? 'Feil: ' : 'Error: '}Insufficient balance`);
        await saveScreen(session, `quickchat-minimum-error-${language}-${theme}`);
      }
    }
    await session.switchTo(main);
    await useLanguage(session, 'en');
    await useTheme(session, 'dark');
  });
});

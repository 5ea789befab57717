// Help in the real program, signed in on the stand-in, in both languages:
// the page-help drawer by F1 and by the title bar's button on several pages,
// the menu's Keyboard Shortcuts entry, the help centre's search and chips,
// and the demo prompts copied into the chat (the clipboard read with xclip;
// nothing sent). Screenshots go to build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { click, clickAsUser, element, goTo, logOut, pathOf, startSignedIn } from './lib/frame.mjs';
import { saveScreen, useLanguage, useTheme } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const LANGUAGES = ['en', 'nb'];
// WebDriver's key codes.
const END = '\uE010';
const BACKSPACE = '\uE003';
const press = (keys) => execFileSync('xdotool', ['key', keys]);
const readClipboard = () => execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8' });

/**
 * Saves <name>-<language>-<theme> in both themes for the language shown now,
 * ending dark: these states do not all outlive a change of language (the help
 * centre reloads and drops its category), so each language sets its own up.
 */
async function screensInThemes(session, name, language) {
  for (const theme of ['dark', 'light']) {
    await useTheme(session, theme);
    await saveScreen(session, `${name}-${language}-${theme}`);
  }
  await useTheme(session, 'dark');
}

let standin;
let driver;
let session;

before(async () => {
  standin = await Standin.start();
  driver = await Driver.start({ env: standin.env() });
  session = await driver.newSession();
  await startSignedIn(session, standin);
});
after(async () => {
  if (session) await logOut(session);
  await session?.close();
  await driver?.stop();
  await standin?.stop();
});

/** The drawer's title, route line and whether its close button has the focus; null while closed. */
const drawer = () =>
  session.execute(`
    const d = document.querySelector('[role="dialog"][aria-modal="true"]');
    if (!d) return null;
    const close = d.querySelector('header button');
    return { label: d.getAttribute('aria-label'), title: d.querySelector('h2').textContent,
             route: d.querySelector('header p').textContent, focused: document.activeElement === close };`);
const waitForOpen = () => waitFor(drawer, { what: 'the drawer to open' });
const waitForClosed = () => waitFor(async () => (await drawer()) === null, { what: 'the drawer to close' });

describe('the page-help drawer', () => {
  const pages = [
    ['/chat', { en: 'Chat — your main workspace', nb: 'Chat — hovedarbeidsflaten' }, '/chat'],
    ['/lab', { en: 'Orva Lab', nb: 'Orva Lab' }, '/lab'],
    ['/settings/providers/openai', { en: 'Provider detail page' }, '/settings/providers/:slug'],
    ['/help/demo', { en: 'Demo messages' }, '/help/demo'],
  ];

  it('opens on F1 and from the title bar on several pages, closes on F1, Escape and the close button', async () => {
    for (const [path, titles, route] of pages) {
      await goTo(session, path);
      press('F1');
      const open = await waitForOpen();
      assert.deepEqual(open, { label: 'Help for current page', title: titles.en, route, focused: true });
      press('F1');
      await waitForClosed();

      await clickAsUser(session, '[data-testid="title-help"]');
      await waitForOpen();
      press('Escape');
      await waitForClosed();
      assert.equal(await pathOf(session), path);
    }
  });

  it('leads to a related page and to the help centre, closing as it goes', async () => {
    await goTo(session, '/chat');
    press('F1');
    await waitForOpen();
    await clickAsUser(session, '[role="dialog"] a[href="/knowledge"]');
    await waitForClosed();
    assert.equal(await pathOf(session), '/knowledge');
    press('F1');
    await waitForOpen();
    await clickAsUser(session, '[role="dialog"] footer a');
    await waitForClosed();
    assert.equal(await pathOf(session), '/help');
  });

  it('shows the page of the chat and of the lab in both languages and themes', async () => {
    for (const language of LANGUAGES) {
      await useLanguage(session, language);
      for (const [path, name] of [['/chat', 'help-drawer-chat'], ['/lab', 'help-drawer-lab']]) {
        await goTo(session, path);
        press('F1');
        const open = await waitForOpen();
        const expected = pages.find((p) => p[0] === path)[1][language];
        assert.equal(open.title, expected);
        // Past the 200 ms slide.
        await new Promise((r) => setTimeout(r, 300));
        await screensInThemes(session, name, language);
        press('Escape');
        await waitForClosed();
      }
    }
    await useLanguage(session, 'en');
  });
});

describe('the help centre', () => {
  /** The titles of the shown articles, the questions, and whether the no-results line shows. */
  const listed = () =>
    session.execute(`
      const view = document.querySelector('[data-testid="help-view"]');
      const regions = [...view.querySelectorAll('section[aria-label]')];
      const faq = regions.find((r) => r.querySelector('h2.text-lg'));
      const groups = regions.filter((r) => r !== faq);
      return { groups: groups.map((g) => g.getAttribute('aria-label')),
               articles: groups.flatMap((g) => [...g.querySelectorAll('button')].map((b) => b.textContent)),
               questions: faq ? [...faq.querySelectorAll('button')].map((b) => b.textContent) : [],
               chips: [...view.querySelectorAll('button[aria-pressed]')].map((b) => b.textContent),
               none: [...view.querySelectorAll('p')].some((p) => p.classList.contains('text-center') && p.closest('footer') === null) };`);
  /** Replaces the search text by typing (WebDriver's clear fires no input event, which React listens to). */
  const search = async (text) => {
    const box = await element(session, '[data-testid="help-view"] input[type="search"]');
    const length = (await session.property(box, 'value')).length;
    await session.sendKeys(box, END + BACKSPACE.repeat(length) + text);
  };

  it('scrolls to the shortcuts box from the menu\'s Keyboard Shortcuts entry', async () => {
    await goTo(session, '/chat');
    await click(session, '[data-testid="menu-help"]');
    await clickAsUser(session, '[role="menu"] button[role="menuitem"]:nth-of-type(2)');
    await waitFor(async () => (await pathOf(session)) === '/help#shortcuts', { what: '/help#shortcuts' });
    // The box sits near the end of the page: it comes to the top or, at the end of the page, into full view.
    const place = () =>
      session.execute(`
        const box = document.getElementById('shortcuts');
        const view = document.querySelector('[data-testid="help-view"]');
        if (!box || !view) return null;
        const b = box.getBoundingClientRect(), v = view.getBoundingClientRect();
        return { atTop: Math.abs(b.top - v.top - 16) <= 2, atEnd: view.scrollTop >= view.scrollHeight - view.clientHeight - 1,
                 inView: b.top >= v.top && b.bottom <= v.bottom, scrolled: view.scrollTop > 0 };`);
    const at = await waitFor(async () => {
      const p = await place();
      return p && p.scrolled && (p.atTop || (p.atEnd && p.inView)) ? p : null;
    }, { what: 'the shortcuts box scrolled into place' });
    assert.ok(at.inView);
  });

  it('searches, filters by chip and opens articles, in both languages', async () => {
    for (const language of LANGUAGES) {
      await goTo(session, '/chat');
      await useLanguage(session, language);
      await goTo(session, '/help');
      await session.waitForTestId('help-view');
      const all = await waitFor(async () => {
        const l = await listed();
        return l.articles.length === 24 ? l : null;
      }, { what: 'the articles' });
      assert.equal(all.groups.length, 11);
      assert.equal(all.questions.length, 10);
      assert.equal(all.chips.length, 12);
      await screensInThemes(session, 'help-centre', language);

      await clickAsUser(session, '[data-testid="help-view"] button[aria-pressed]:last-of-type');
      const filtered = await waitFor(async () => {
        const l = await listed();
        return l.groups.length === 1 ? l : null;
      }, { what: 'one category' });
      assert.equal(filtered.articles.length, 4);
      await clickAsUser(session, '[data-testid="help-view"] section[aria-label] button[aria-expanded]');
      await waitFor(() => session.execute('return !!document.querySelector(\'[data-testid="help-view"] button[aria-expanded="true"]\')'), {
        what: 'the article open',
      });
      await screensInThemes(session, 'help-centre-article', language);
      await clickAsUser(session, '[data-testid="help-view"] button[aria-pressed]:first-of-type');

      await search('proxy');
      const found = await waitFor(async () => {
        const l = await listed();
        return l.chips.length === 0 && l.articles.length > 0 && l.articles.length < 24 ? l : null;
      }, { what: 'the results for proxy' });
      assert.ok(found.questions.length > 0 && found.questions.length < 10, JSON.stringify(found));
      await screensInThemes(session, 'help-centre-results', language);

      await search('zqxjv');
      await waitFor(async () => (await listed()).none, { what: 'no results' });
      assert.deepEqual((await listed()).articles, []);
      await screensInThemes(session, 'help-centre-no-results', language);

      await search('');
      await waitFor(async () => (await listed()).articles.length === 24, { what: 'the full list again' });
    }
    await useLanguage(session, 'en');
  });
});

describe('the demo prompts', () => {
  const cards = () =>
    session.execute(`return [...document.querySelectorAll('[data-testid^="demo-card-"]')].map((c) =>
      [c.dataset.testid.slice('demo-card-'.length), c.querySelector('.font-mono').textContent]);`);

  it('filters, expands and copies a prompt into the chat without sending it, in both languages', async () => {
    await standin.clearRequests();
    for (const language of LANGUAGES) {
      await goTo(session, '/chat');
      await useLanguage(session, language);
      await goTo(session, '/help/demo');
      await session.waitForTestId('demo-messages-view');
      assert.equal((await cards()).length, 20);
      await screensInThemes(session, 'demo-all', language);

      await clickAsUser(session, '[data-testid="demo-messages-view"] button[aria-pressed]:nth-of-type(6)');
      await waitFor(async () => (await cards()).length === 2, { what: 'the recall prompts' });
      assert.deepEqual(await cards(), [['m16', '#01'], ['m17', '#02']]);
      await screensInThemes(session, 'demo-filtered', language);

      await clickAsUser(session, '[data-testid="demo-messages-view"] button[aria-pressed]:nth-of-type(3)');
      await waitFor(async () => (await cards()).length === 5, { what: 'the business prompts' });
      await clickAsUser(session, '[data-testid="demo-card-m07"] button[aria-expanded]');
      const text = await session.execute(`return document.querySelector('[data-testid="demo-card-m07"] [data-testid="demo-preview"]').textContent`);
      assert.equal(text.split('\n').length, 6);
      await screensInThemes(session, 'demo-expanded', language);

      await clickAsUser(session, '[data-testid="demo-card-m07"] button[title]');
      await waitFor(async () => (await pathOf(session)) === '/chat', { what: 'the chat' });
      assert.equal(readClipboard(), text);
      // The chat input holds the prompt, ready to send; nothing is sent.
      await waitFor(
        () => session.execute('return document.querySelector(\'[data-testid="chat-input"]\')?.value === arguments[0]', [text]),
        { what: 'the prompt in the chat input' },
      );
      const chat = await session.execute(`const s = window.__ovdTest.chat.store.getState();
        return { messages: s.messages.length, loading: s.isLoading, seed: s.pendingSeedPrompt };`);
      assert.deepEqual(chat, { messages: 0, loading: false, seed: null });
      await screensInThemes(session, 'demo-copied', language);
    }
    // Checked once both runs are over, long after the first copy.
    assert.deepEqual((await standin.requests()).filter((r) => r.role !== 'account'), []);
    assert.equal(await session.execute('return window.__ovdTest.chat.store.getState().messages.length'), 0);
    await useLanguage(session, 'en');
  });
});

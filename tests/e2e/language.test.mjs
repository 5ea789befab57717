// The interface language in both windows. The settings store never keeps the
// language in web storage, so the quick-chat page learns it from the main
// page through app events: when it starts (it asks) and at every change.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Driver, waitFor } from './lib/webdriver.mjs';

describe('the language of the quick-chat window', () => {
  let driver;
  let session;
  let main;

  before(async () => {
    driver = await Driver.start();
    session = await driver.newSession();
    await session.waitForTestId('db-ready', 30000);
    main = (await session.handles())[0];
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
  });

  const documentLanguage = () => session.execute('return document.documentElement.lang');
  const placeholder = async () => session.property(await session.waitForTestId('quickchat-input'), 'placeholder');

  /** Opens the quick-chat window as Alt+L does and switches to its page. */
  async function openQuickChat() {
    await session.switchTo(main);
    const created = await session.invoke('plugin:window|create', { options: { label: 'quickchat', url: '/quickchat' } });
    assert.deepEqual(created, { ok: true, value: null });
    const handles = await waitFor(async () => {
      const h = await session.handles();
      return h.length === 2 ? h : null;
    }, { what: 'the quick-chat window' });
    await session.switchTo(handles.find((h) => h !== main));
    await session.waitForTestId('quickchat-input');
  }

  async function closeQuickChat() {
    await session.switchTo(main);
    await session.invoke('plugin:window|close', { label: 'quickchat' });
    await waitFor(async () => (await session.handles()).length === 1, { what: 'the quick-chat window to close' });
  }

  async function switchMainLanguage(expected) {
    await session.switchTo(main);
    // A fresh profile starts on the sign-in view, whose switch has a button per language.
    const code = expected === 'no' ? 'nb' : 'en';
    await session.execute(`document.querySelector('[data-testid="language-${code}"]').click()`);
    await waitFor(async () => (await documentLanguage()) === expected, { what: `the main page in "${expected}"` });
  }

  it('follows a change in the main window, asks for it at its start, and never finds it in ovd-settings', async () => {
    await openQuickChat();
    assert.equal(await documentLanguage(), 'en');
    const english = await placeholder();

    await switchMainLanguage('no');
    const stored = await session.execute("return JSON.parse(localStorage.getItem('ovd-settings') ?? 'null')");
    assert.ok(stored === null || !('language' in stored.state), JSON.stringify(stored));
    await session.switchTo((await session.handles()).find((h) => h !== main));
    await waitFor(async () => (await documentLanguage()) === 'no', { what: 'the quick-chat page in Norwegian' });
    const norwegian = await placeholder();
    assert.notEqual(norwegian, english);

    // A quick-chat page that starts while the main page is in Norwegian asks and gets it.
    await closeQuickChat();
    await openQuickChat();
    await waitFor(async () => (await documentLanguage()) === 'no', { what: 'the new quick-chat page in Norwegian' });
    assert.equal(await placeholder(), norwegian);

    await switchMainLanguage('en');
    await session.switchTo((await session.handles()).find((h) => h !== main));
    await waitFor(async () => (await documentLanguage()) === 'en', { what: 'the quick-chat page back in English' });
    assert.equal(await placeholder(), english);
  });
});

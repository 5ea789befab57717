// The quick-chat window and the end of the program: Alt+L toggles the
// window and keeps its page; the program ends with its last window, and a
// hidden quick-chat window counts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, it } from 'node:test';
import { Driver, waitFor } from './lib/webdriver.mjs';

const shortcutOff = 'Alt+L could not be registered';

// Runs body with a fresh program under its own driver, and ends both after.
async function withProgram(body) {
  const driver = await Driver.start();
  let session;
  try {
    session = await driver.newSession();
    await session.waitForTestId('main-frame');
    return await body({ driver, session });
  } finally {
    await session?.close();
    await driver.stop();
  }
}

function altL() {
  execFileSync('xdotool', ['key', 'alt+l']);
}

async function quickchatVisible(session) {
  const r = await session.invoke('plugin:window|is_visible', { label: 'quickchat' });
  return r.ok ? r.value : null;
}

describe('windows', () => {
  it('Alt+L creates, hides and shows the quick-chat window with its page state', (t) =>
    withProgram(async ({ driver, session }) => {
      if (driver.output.includes(shortcutOff)) return t.skip('the global shortcut is not part of this build');
      const main = (await session.handles())[0];
      altL();
      const handles = await waitFor(async () => {
        const h = await session.handles();
        return h.length === 2 ? h : null;
      }, { what: 'the quick-chat window' });
      const quick = handles.find((h) => h !== main);
      await session.switchTo(quick);
      assert.equal(await session.url(), 'ovd://localhost/quickchat');
      const input = await session.waitForTestId('quickchat-input');
      await session.sendKeys(input, 'kept between toggles');
      await session.switchTo(main);
      assert.equal(await quickchatVisible(session), true);
      altL();
      await waitFor(async () => (await quickchatVisible(session)) === false, { what: 'hidden' });
      altL();
      await waitFor(async () => (await quickchatVisible(session)) === true, { what: 'shown' });
      await session.switchTo(quick);
      assert.equal(await session.property(await session.find('quickchat-input'), 'value'), 'kept between toggles');
    }));

  it('ends the program when main, its only window, is closed', () =>
    withProgram(async ({ driver, session }) => {
      assert.equal(driver.programPids().length, 1);
      await session.invoke('plugin:window|close', { label: 'main' }).catch(() => undefined);
      await waitFor(() => driver.programPids().length === 0, { what: 'the program to end' });
    }));

  it('keeps running after main closes while the quick-chat window exists, hidden', () =>
    withProgram(async ({ driver, session }) => {
      const create = await session.invoke('plugin:window|create', {
        options: { label: 'quickchat', url: '/quickchat', visible: false },
      });
      assert.deepEqual(create, { ok: true, value: null });
      assert.equal(await quickchatVisible(session), false);
      await session.invoke('plugin:window|close', { label: 'main' }).catch(() => undefined);
      const handles = await waitFor(async () => {
        const h = await session.handles();
        return h.length === 1 ? h : null;
      }, { what: 'main to be gone' });
      await session.switchTo(handles[0]);
      assert.deepEqual(await session.invoke('plugin:window|get_all_windows'), { ok: true, value: ['quickchat'] });
      assert.equal(driver.programPids().length, 1, 'the program is still running');
    }));
});

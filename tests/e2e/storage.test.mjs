// Web storage: one store for both windows, with storage events between
// them, kept on disk from one run to the next.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { Driver, waitFor } from './lib/webdriver.mjs';

async function run(home, body) {
  const driver = await Driver.start({ home, keepHome: true });
  let session;
  try {
    session = await driver.newSession();
    await session.waitForTestId('main-frame');
    return await body(session);
  } finally {
    await session?.close();
    await driver.stop();
  }
}

describe('web storage', () => {
  it('is shared by both windows, with storage events, and kept across runs', async () => {
    const home = mkdtempSync(join(tmpdir(), 'ovd-e2e-storage-'));
    try {
      await run(home, async (session) => {
        const main = (await session.handles())[0];
        await session.execute("localStorage.setItem('e2e-first', 'from main');");
        const created = await session.invoke('plugin:window|create', { options: { label: 'quickchat', url: '/quickchat' } });
        assert.deepEqual(created, { ok: true, value: null });
        const handles = await waitFor(async () => {
          const h = await session.handles();
          return h.length === 2 ? h : null;
        }, { what: 'the second window' });
        const quick = handles.find((h) => h !== main);
        await session.switchTo(quick);
        await session.waitForTestId('quickchat-input');
        assert.equal(await session.execute("return localStorage.getItem('e2e-first');"), 'from main');
        await session.execute(`window.__storage = [];
          window.addEventListener('storage', (e) => window.__storage.push([e.key, e.newValue]));`);
        await session.switchTo(main);
        await session.execute("localStorage.setItem('e2e-second', 'seen by quickchat');");
        await session.switchTo(quick);
        const seen = await waitFor(async () => {
          const got = await session.execute('return window.__storage;');
          return got.length ? got : null;
        }, { what: 'the storage event' });
        assert.deepEqual(seen, [['e2e-second', 'seen by quickchat']]);
      });
      await run(home, async (session) => {
        assert.equal(await session.execute("return localStorage.getItem('e2e-second');"), 'seen by quickchat');
      });
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });
});

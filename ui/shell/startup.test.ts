// The start-up sequence against the real host (the headless harness): each
// test loads a fresh copy of the page's modules on a fresh configuration.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage } from '../test/memoryStorage';
import { interceptTransport, startTestHost, type TestHost } from '../test/testHost';

let host: TestHost;

beforeEach(async () => {
  installMemoryStorage();
  host = await startTestHost();
});
afterEach(async () => {
  await host.stop();
  vi.restoreAllMocks();
});

async function page(transport = host as import('../lib/host/channel').Transport) {
  vi.resetModules();
  (await import('../lib/host/channel')).setTransport(transport);
  const [startup, settings, commands, persistence] = await Promise.all([
    import('./startup'),
    import('../store/settingsStore'),
    import('../lib/host/commands'),
    import('../lib/persistence'),
  ]);
  settings.connectSettingsServices();
  return { startup, store: settings.useSettingsStore, commands, persistence };
}

describe('the main sequence', { timeout: 30_000 }, () => {
  it('on a fresh profile opens and seeds the database and stays signed out', async () => {
    const p = await page();
    await expect(p.startup.runMainSequence()).resolves.toEqual({ failure: null });
    expect(p.store.getState().isConnectedToOrvaco).toBe(false);
    const { getDb, sql } = await import('../lib/db');
    const db = await getDb();
    expect(await db.select(sql`SELECT COUNT(*) AS n FROM lab_test_definitions`)).toEqual([{ n: 9 }]);
  });

  it('counts a stored proxy key as connected and loads the stored e-mail', async () => {
    const seed = await page();
    await seed.commands.invoke('store_credential', { key: 'ORVA_API_KEY', value: 'orva_abc' });
    await seed.startup.runMainSequence();
    await seed.persistence.saveSetting('USER_EMAIL', 'kari@example.no');

    const p = await page();
    await p.startup.runMainSequence();
    const s = p.store.getState();
    expect([s.isConnectedToOrvaco, s.orvaApiKey, s.userEmail]).toEqual([true, 'orva_abc', 'kari@example.no']);
  });

  it('ends before the account part when the database cannot be opened, keeping the persisted flag', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    localStorage.setItem('ovd-settings', JSON.stringify({ state: { isConnectedToOrvaco: true }, version: 5 }));
    const broken = interceptTransport(host, (cmd) => {
      if (cmd === 'plugin:sql|load') throw 'unable to open database file';
    });
    const p = await page(broken);
    await expect(p.startup.runMainSequence()).resolves.toEqual({ failure: 'unable to open database file' });
    expect(warn).toHaveBeenCalledWith('[App] Startup sync skipped:', 'unable to open database file');
    expect(p.store.getState().isConnectedToOrvaco).toBe(true);
  });
});

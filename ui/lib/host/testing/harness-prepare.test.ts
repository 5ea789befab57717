// A fixture database placed before the harness starts is the one it preloads.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { Database } from '../sql';
import { appConfigDir, HostHarness, useHostHarness } from './harness';

useHostHarness({
  async prepare(configDir) {
    const other = mkdtempSync(join(tmpdir(), 'ovd-fixture-'));
    try {
      const h = await HostHarness.start({ configHome: other });
      const args = { db: 'sqlite:ovd.db', values: [] };
      await h.call('plugin:sql|execute', { ...args, query: "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)" });
      await h.call('plugin:sql|execute', { ...args, query: "INSERT INTO settings VALUES ('DB_VERSION', '1.4.0')" });
      await h.stop();
      copyFileSync(join(appConfigDir(other), 'ovd.db'), join(configDir, 'ovd.db'));
    } finally {
      rmSync(other, { recursive: true, force: true });
    }
  },
});

it('opens the prepared file', async () => {
  const db = await Database.load('sqlite:ovd.db');
  await expect(db.select("SELECT value FROM settings WHERE key = 'DB_VERSION'")).resolves.toEqual([{ value: '1.4.0' }]);
});

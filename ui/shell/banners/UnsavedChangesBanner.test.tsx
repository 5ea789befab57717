// @vitest-environment happy-dom
// The notice that changes are not being saved, on the real host: a database
// file that cannot be written (read-only; when the tests run as root, who
// writes past file permissions, the harness runs as an unprivileged user)
// and a database at its size limit, as a full disk leaves it. Each case is a
// fresh page, since a page says it once and for the rest of its life.
import '@testing-library/jest-dom/vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { chmodSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { en } from '../../i18n/en';
import { nb } from '../../i18n/nb';
import type { Transport } from '../../lib/host/channel';
import { appConfigDir, HostHarness } from '../../lib/host/testing/harness';
import { startTestHost } from '../../test/testHost';

/** A page's modules afresh (no database handle, no notice yet) on this transport. */
async function pageWithBanner(transport: Transport) {
  vi.resetModules();
  (await import('../../lib/host/channel')).setTransport(transport);
  const [db, startup, settings, { UnsavedChangesBanner }] = await Promise.all([
    import('../../lib/db'),
    import('../../lib/startup/openDatabase'),
    import('../../store/settingsStore'),
    import('./UnsavedChangesBanner'),
  ]);
  return { db, startup, settings, UnsavedChangesBanner };
}

const banner = () => screen.queryAllByTestId('unsaved-changes-banner');
const stops: (() => Promise<void>)[] = [];

afterEach(async () => {
  cleanup();
  for (const stop of stops.splice(0)) await stop();
  vi.restoreAllMocks();
});

describe('the unsaved-changes notice', () => {
  it('appears once when the database file is read-only, while reading goes on', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const configHome = mkdtempSync(join(tmpdir(), 'ovd-read-only-'));
    stops.push(async () => rmSync(configHome, { recursive: true, force: true }));
    // A database as an earlier start left it.
    const writer = await HostHarness.start({ configHome });
    await (await pageWithBanner(writer)).startup.openDatabase();
    await writer.stop();

    const folder = appConfigDir(configHome);
    chmodSync(join(folder, 'ovd.db'), 0o444);
    // The folder stays writable, so SQLite can keep its shared-memory file beside the database.
    chmodSync(configHome, 0o755);
    chmodSync(folder, 0o777);
    const asRoot = process.getuid?.() === 0;
    const reader = await HostHarness.start({ configHome, user: asRoot ? { uid: 65534, gid: 65534 } : undefined });
    stops.unshift(() => reader.stop());
    const page = await pageWithBanner(reader);
    render(<page.UnsavedChangesBanner />);
    expect(banner()).toEqual([]);

    // The start's seeding is the first write the file refuses.
    await act(() => expect(page.startup.openDatabase()).rejects.toThrow('attempt to write a readonly database'));
    expect(banner()).toHaveLength(1);
    expect(banner()[0]).toHaveTextContent(`${en.unsavedChanges.title} ${en.unsavedChanges.readOnly}`);
    expect(banner()[0]!.querySelector('button')).toBeNull();

    const db = await page.db.getDb();
    expect(await db.select(page.db.sql`SELECT value FROM settings WHERE key = 'theme'`)).toEqual([{ value: 'dark' }]);
    await act(() => expect(db.execute(page.db.sql`UPDATE settings SET value = 'light' WHERE key = 'theme'`)).rejects.toThrow());
    expect(banner()).toHaveLength(1);
  });

  it('appears, in the interface language, when the disk is full, and not for other failures', async () => {
    const host = await startTestHost();
    stops.push(() => host.stop());
    const page = await pageWithBanner(host);
    page.settings.useSettingsStore.setState({ language: 'nb' });
    const db = await page.startup.openDatabase();
    render(<page.UnsavedChangesBanner />);

    await act(() => expect(db.execute(page.db.sql`INSERT INTO conversations (id) VALUES ('no-title')`)).rejects.toThrow(/NOT NULL/));
    expect(banner()).toEqual([]);

    // The file may not grow by a page: what a full disk does to a write.
    await db.execute(page.db.sql`PRAGMA max_page_count = 1`);
    const long = 'x'.repeat(200_000);
    await act(() =>
      expect(db.execute(page.db.sql`INSERT INTO settings (key, value) VALUES ('long', ${long})`)).rejects.toThrow('database or disk is full'),
    );
    expect(banner()).toHaveLength(1);
    expect(banner()[0]).toHaveTextContent(`${nb.unsavedChanges.title} ${nb.unsavedChanges.diskFull}`);
  });
});

// The page's bridge against the real host code in the headless harness.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { argsJson, byteListText, setTransport } from '../channel';
import { HOST_COMMAND_NAMES, invoke } from '../commands';
import { emit, emitTo, listen } from '../events';
import { Database } from '../sql';
import { getName, getVersion } from '../window';
import { appConfigDir, HostHarness, hostCommandNames, useHostHarness } from './harness';

const host = useHostHarness();

describe('host harness', () => {
  it('answers commands with their value or their one error text', async () => {
    await expect(invoke('update_tray_tooltip', { text: 'Orva Vendrel\nSavings: $1.00' })).resolves.toBeNull();
    await expect(invoke('update_tray_tooltip', {} as { text: string })).rejects.toBe(
      'invalid args `text` for command `update_tray_tooltip`: command update_tray_tooltip missing required key text',
    );
    await expect(getVersion()).resolves.toBe('1.53.109');
    await expect(getName()).resolves.toBe('Orva Vendrel');
  });

  it('refuses framework commands to a window the capability does not name', async () => {
    await expect(host.harness.window('other').call('plugin:app|version', {})).rejects.toBe(
      'plugin:app|version not allowed by ACL',
    );
  });

  it('delivers events to the views that listen, before the emitter is answered', async () => {
    const main: unknown[] = [];
    const quick: unknown[] = [];
    const unlistenMain = await listen('quickchat:open-in-main', (e) => main.push(e.payload));
    setTransport(host.harness.window('quickchat'));
    try {
      await listen('quickchat:open-in-main', (e) => quick.push(e.payload));
    } finally {
      setTransport(host.harness);
    }

    await emit('quickchat:open-in-main', { text: 'hi', n: [1, 2] });
    expect(main).toEqual([{ text: 'hi', n: [1, 2] }]);
    expect(quick).toEqual([{ text: 'hi', n: [1, 2] }]);

    await emitTo('main', 'quickchat:open-in-main', 'only main');
    expect(main).toEqual([{ text: 'hi', n: [1, 2] }, 'only main']);
    expect(quick).toHaveLength(1);

    unlistenMain();
    await emit('quickchat:open-in-main');
    expect(main).toHaveLength(2);
    expect(quick).toEqual([{ text: 'hi', n: [1, 2] }, null]);
  });

  it('runs SQL on the preloaded database', async () => {
    expect(existsSync(join(appConfigDir(host.configHome), 'ovd.db'))).toBe(true);
    const db = await Database.load('sqlite:ovd.db');
    expect(db.path).toBe('sqlite:ovd.db');
    await db.execute('PRAGMA foreign_keys = ON');
    await db.execute('PRAGMA journal_mode = WAL');
    await db.execute('CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score REAL, data BLOB)');
    await expect(db.execute('INSERT INTO t (score, name, data) VALUES ($2, $1, $3)', ['a', 1.5, [0, 255]])).resolves.toEqual({
      rowsAffected: 1,
      lastInsertId: 1,
    });
    await expect(db.execute('INSERT INTO t (name) VALUES ($1), ($1)', ['b'])).resolves.toEqual({
      rowsAffected: 2,
      lastInsertId: 3,
    });
    const rows = await db.select('SELECT id, name, score, data FROM t ORDER BY id');
    expect(rows).toEqual([
      { id: 1, name: 'a', score: 1.5, data: [0, 255] },
      { id: 2, name: 'b', score: null, data: null },
      { id: 3, name: 'b', score: null, data: null },
    ]);
    expect(Object.keys(rows[0] ?? {})).toEqual(['id', 'name', 'score', 'data']);
    await expect(db.execute('ALTER TABLE t ADD COLUMN name TEXT')).rejects.toBe('duplicate column name: name');
    await expect(Database.load('sqlite:other.db')).rejects.toMatch(/not preloaded/);
  });

  it('answers every call still running when its input ends', async () => {
    const configHome = mkdtempSync(join(tmpdir(), 'ovd-harness-'));
    try {
      const h = await HostHarness.start({ configHome });
      const db = { db: 'sqlite:ovd.db' };
      await h.call('plugin:sql|execute', { ...db, query: 'CREATE TABLE n (v INTEGER)', values: [] });
      const calls = Array.from({ length: 200 }, (_, i) =>
        h.call('plugin:sql|execute', { ...db, query: 'INSERT INTO n (v) VALUES ($1)', values: [i] }),
      );
      const last = h.call('plugin:sql|select', { ...db, query: 'SELECT count(*) AS c FROM n', values: [] });
      await h.stop();
      await expect(Promise.all(calls)).resolves.toHaveLength(200);
      await expect(last).resolves.toBe('[{"c":200}]');
      await expect(h.call('plugin:app|version', {})).rejects.toMatch(/^ovd-harness exited \(status 0\)/);
    } finally {
      rmSync(configHome, { recursive: true, force: true });
    }
  });

  it.each([
    [{}, '{}'],
    [{ path: 'a', n: 1 }, '{"path":"a","n":1}'],
    [{ contents: new Uint8Array([0, 37, 255]) }, '{"contents":[0,37,255]}'],
    [{ path: 'a"b', contents: new Uint8Array(new Uint8Array([9, 1, 2, 9]).buffer, 1, 2), gone: undefined }, '{"path":"a\\"b","contents":[1,2]}'],
    [{ gone: undefined, contents: new Uint8Array(0) }, '{"contents":[]}'],
  ])('writes the arguments %o as %s', (args, text) => {
    expect(argsJson(args)).toBe(text);
    expect(JSON.parse(argsJson(args))).toEqual(JSON.parse(JSON.stringify(args, (_k, v: unknown) => (v instanceof Uint8Array ? [...v] : v))));
  });

  const everyByte = Uint8Array.from({ length: 256 }, (_, i) => i);
  it.each([
    ['no byte', new Uint8Array(0)],
    ['one digit', new Uint8Array([0])],
    ['two digits', new Uint8Array([10])],
    ['three digits', new Uint8Array([255])],
    ['each width in turn', new Uint8Array([9, 10, 99, 100, 0, 255, 1])],
    ['every byte value', everyByte],
    ['every byte value backwards', everyByte.slice().reverse()],
    ['a view inside a larger buffer', new Uint8Array(everyByte.buffer, 100, 20)],
    ['a megabyte', Uint8Array.from({ length: 1 << 20 }, (_, i) => (i * 131) & 255)],
  ])('writes the byte list of %s as the array join does', (_name, bytes) => {
    expect(byteListText(bytes)).toBe(bytes.join(','));
  });

  it('writes the bytes of a Uint8Array through write_binary_file', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'ovd-harness-bytes-'));
    try {
      const path = join(dir, 'b.bin');
      await expect(invoke('write_binary_file', { path, contents: new Uint8Array([0, 37, 128, 255]) })).resolves.toBeNull();
      expect([...readFileSync(path)]).toEqual([0, 37, 128, 255]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it("keeps the page's command names equal to the host's table", () => {
    expect([...HOST_COMMAND_NAMES]).toEqual(hostCommandNames());
  });
});

// Test-only stand-in for the host, used until the headless harness (the real
// dispatcher and SQL plug-in behind JSON lines) is available to the page's
// tests. It answers the SQL plug-in's commands with SQLite through
// better-sqlite3 and the three credential commands with an in-memory store,
// with the same argument names, answers and error-as-text behaviour.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import Sqlite from 'better-sqlite3';
import type { Transport } from '../lib/host/channel';

export interface StandInHost extends Transport {
  /** The folder that plays the application's configuration directory. */
  readonly dir: string;
  close(): void;
}

type Args = Record<string, unknown>;

function bindable(v: unknown): unknown {
  if (typeof v === 'boolean') return v ? 1 : 0;
  if (Array.isArray(v)) return Buffer.from(v as number[]);
  return v;
}

export function createHostStandIn(): StandInHost {
  const dir = mkdtempSync(join(tmpdir(), 'ovd-page-test-'));
  const connections = new Map<string, Sqlite.Database>();
  const credentials = new Map<string, string>();

  function connection(db: unknown): Sqlite.Database {
    const c = typeof db === 'string' ? connections.get(db) : undefined;
    if (!c) throw `database ${String(db)} not loaded`;
    return c;
  }

  function prepare(a: Args): { stmt: Sqlite.Statement; values: unknown[] } {
    const c = connection(a.db);
    const stmt = c.prepare(String(a.query));
    const list = Array.isArray(a.values) ? a.values.map(bindable) : [];
    // better-sqlite3 binds "$1".."$n" as named parameters "1".."n".
    const values = list.length > 0 ? [Object.fromEntries(list.map((v, i) => [String(i + 1), v]))] : [];
    return { stmt, values };
  }

  function handle(cmd: string, a: Args): unknown {
    switch (cmd) {
      case 'plugin:sql|load': {
        const name = String(a.db);
        if (!connections.has(name)) {
          const file = join(dir, name.replace(/^sqlite:/, ''));
          const c = new Sqlite(file);
          c.pragma('foreign_keys = ON');
          c.pragma('busy_timeout = 10000');
          connections.set(name, c);
        }
        return name;
      }
      case 'plugin:sql|execute': {
        const { stmt, values } = prepare(a);
        if (stmt.reader) {
          stmt.all(...values);
          return [0, 0];
        }
        const r = stmt.run(...values);
        return [r.changes, Number(r.lastInsertRowid)];
      }
      case 'plugin:sql|select': {
        const { stmt, values } = prepare(a);
        return stmt.all(...values);
      }
      case 'plugin:sql|close': {
        const name = String(a.db);
        connections.get(name)?.close();
        return connections.delete(name);
      }
      case 'store_credential':
        credentials.set(String(a.key), String(a.value));
        return null;
      case 'get_credential':
        return credentials.get(String(a.key)) ?? null;
      case 'delete_credential':
        credentials.delete(String(a.key));
        return null;
      default:
        throw `not available in this build: ${cmd}`;
    }
  }

  return {
    dir,
    async call(cmd, args) {
      try {
        return JSON.stringify(handle(cmd, args));
      } catch (e) {
        throw e instanceof Error ? e.message : String(e);
      }
    },
    close() {
      for (const c of connections.values()) c.close();
      connections.clear();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** A transport that lets a test watch or fail calls before they reach the host. */
export function interceptTransport(
  inner: Transport,
  intercept: (cmd: string, args: Args) => void | Promise<void>,
): Transport {
  return {
    async call(cmd, args) {
      await intercept(cmd, args);
      return inner.call(cmd, args);
    },
  };
}

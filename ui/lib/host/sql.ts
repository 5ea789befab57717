// The SQL plug-in: one handle per database, statements with $1-style
// parameters, run in order on the host's database thread.
import { call } from './channel';

export type SqlValue = string | number | boolean | null | number[];

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export class Database {
  private constructor(readonly path: string) {}

  /** Opens (the host has already opened it at start when preloaded) a database such as "sqlite:ovd.db". */
  static async load(path: string): Promise<Database> {
    const p = await call<string>('plugin:sql|load', { db: path });
    return new Database(p);
  }

  async execute(query: string, values: SqlValue[] = []): Promise<ExecuteResult> {
    const [rowsAffected, lastInsertId] = await call<[number, number]>('plugin:sql|execute', {
      db: this.path,
      query,
      values,
    });
    return { rowsAffected, lastInsertId };
  }

  select<T = Record<string, unknown>>(query: string, values: SqlValue[] = []): Promise<T[]> {
    return call<T[]>('plugin:sql|select', { db: this.path, query, values });
  }

  close(): Promise<boolean> {
    return call<boolean>('plugin:sql|close', { db: this.path });
  }
}

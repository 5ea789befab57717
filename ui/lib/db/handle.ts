// The page's database handle: the SQL plug-in's connection, accepting only
// statements built by the `sql` tag.
import { Database, type ExecuteResult } from '../host/sql';
import type { SqlStatement } from './sql';
import { noteWriteFailure } from './unsavedChanges';

export type { ExecuteResult };

export class DbHandle {
  constructor(private readonly db: Database) {}

  /** The connection string the host answered on load. */
  get path(): string {
    return this.db.path;
  }

  /**
   * Runs one statement; rejects with the host's error text unchanged. A
   * refusal because the file cannot be written is also noted for the page's
   * notice (ui/lib/db/unsavedChanges.ts).
   */
  async execute(stmt: SqlStatement): Promise<ExecuteResult> {
    try {
      return await this.db.execute(stmt.text, [...stmt.params]);
    } catch (e) {
      noteWriteFailure(e);
      throw e;
    }
  }

  /** Runs one query; rows are objects keyed by column name or alias. */
  select<T = Record<string, unknown>>(stmt: SqlStatement): Promise<T[]> {
    return this.db.select<T>(stmt.text, [...stmt.params]);
  }
}

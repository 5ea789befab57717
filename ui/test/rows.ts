// Rows written straight into a test database, as another page or an older
// build would have left them.
import type { Database, SqlValue } from '../lib/host/sql';

type Row = Record<string, SqlValue>;

/** Inserts each row with its own columns (a test's own names, never outside text). */
export async function insertRows(db: Database, table: string, rows: readonly Row[]): Promise<void> {
  for (const row of rows) {
    const columns = Object.keys(row);
    const placeholders = columns.map((_, i) => `$${i + 1}`).join(', ');
    await db.execute(`INSERT INTO ${table} (${columns.join(', ')}) VALUES (${placeholders})`, Object.values(row));
  }
}

/** An assistant answer of the user with the given columns. */
export function answer(id: string, userId: string, ts: string, columns: Row = {}): Row {
  return { id, conv_id: 'c1', role: 'assistant', content: `answer ${id}`, ts, user_id: userId, ...columns };
}

export async function signIn(db: Database, userId: string): Promise<void> {
  await db.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', $1)", [userId]);
}

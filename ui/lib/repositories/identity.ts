// Moving the local rows of one account identity to another, and the
// adoption of rows that an older database left without an owner.
import { getDb } from '../db';
import { UNOWNED_ROWS_PENDING_KEY, USER_SCOPED_TABLES } from '../db/schema';
import { sql, table } from '../db/sql';

/**
 * Gives every row of `previous` in the user-owned tables (conversations,
 * messages, knowledge documents, lab results, analytics events, in that
 * order, one UPDATE each) to `next`. The audit log keeps its user. No
 * transaction: a failure stops where it is and fails the call.
 */
export async function rekeyUserRows(previous: string, next: string): Promise<void> {
  const db = await getDb();
  for (const t of USER_SCOPED_TABLES) {
    await db.execute(sql`UPDATE ${table(t)} SET user_id = ${next} WHERE user_id = ${previous}`);
  }
}

/** How many rows of each user-owned table an adoption gave to the user. */
export type AdoptedRows = Record<(typeof USER_SCOPED_TABLES)[number], number>;

/**
 * When a migration left rows without an owner (and its mark in
 * `settings`), gives every such row of the user-owned tables to `userId`
 * and answers how many of each; null when there is no mark. The mark is
 * taken first, so of two pages only one adopts; a failure puts it back
 * (the rows adopted so far stay adopted) and fails the call.
 */
export async function adoptUnownedRows(userId: string): Promise<AdoptedRows | null> {
  const db = await getDb();
  const claimed = await db.execute(sql`DELETE FROM settings WHERE key = ${UNOWNED_ROWS_PENDING_KEY}`);
  if (claimed.rowsAffected === 0) return null;
  try {
    const adopted = {} as AdoptedRows;
    for (const t of USER_SCOPED_TABLES) {
      const r = await db.execute(sql`UPDATE ${table(t)} SET user_id = ${userId} WHERE user_id IS NULL`);
      adopted[t] = r.rowsAffected;
    }
    return adopted;
  } catch (e) {
    await db
      .execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES (${UNOWNED_ROWS_PENDING_KEY}, '1')`)
      .catch(() => undefined);
    throw e;
  }
}

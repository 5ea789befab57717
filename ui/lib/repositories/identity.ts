// Moving the local rows of one account identity to another.
import { getDb } from '../db';
import { USER_SCOPED_TABLES } from '../db/schema';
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

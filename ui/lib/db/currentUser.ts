// The signed-in user: the sign-in subject stored in the settings row
// `USER_ID`. Read afresh by every operation and never cached, so a sign-in
// takes effect at the next call.
import type { DbHandle } from './handle';
import { getDb } from './index';
import { sql, type SqlStatement } from './sql';

/**
 * The signed-in user's id as a scalar subquery, for a statement that scopes
 * itself in the same round trip: `user_id = (${CURRENT_USER_ID})`. It is
 * NULL, and so matches no row, when nobody is signed in.
 */
export const CURRENT_USER_ID: SqlStatement = sql`SELECT value FROM settings WHERE key = 'USER_ID' AND value <> ''`;

/** The stored subject on this handle, or "" when the row is missing or empty. */
export async function readCurrentUserId(db: DbHandle): Promise<string> {
  const rows = await db.select<{ value: unknown }>(sql`SELECT value FROM settings WHERE key = 'USER_ID'`);
  const v = rows[0]?.value;
  return v === undefined || v === null ? '' : String(v);
}

/** The signed-in user's sign-in subject, or "" when nobody is signed in. */
export async function getCurrentUserId(): Promise<string> {
  return readCurrentUserId(await getDb());
}

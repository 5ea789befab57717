// The signed-in user: the sign-in subject stored in the settings row
// `USER_ID`. Read afresh by every operation and never cached, so a sign-in
// takes effect at the next call.
import type { DbHandle } from './handle';
import { getDb } from './index';
import { sql } from './sql';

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

// The signed-in user: the sign-in subject stored in the settings row
// `USER_ID`. Read afresh by every operation and never cached, so a sign-in
// takes effect at the next call. While the page's start-up settles the
// identity from the stored sign-in, every read of it waits, so no row of
// the previous identity is ever read as the current user's.
import type { DbHandle } from './handle';
import { getDb } from './index';
import { sql, type SqlStatement } from './sql';

/**
 * The signed-in user's id as a scalar subquery, for a statement that scopes
 * itself in the same round trip: `user_id = (${CURRENT_USER_ID})`. It is
 * NULL, and so matches no row, when nobody is signed in. A caller awaits
 * `currentUserSettled` before it sends such a statement.
 */
export const CURRENT_USER_ID: SqlStatement = sql`SELECT value FROM settings WHERE key = 'USER_ID' AND value <> ''`;

let settling: Promise<void> = Promise.resolve();

/**
 * Holds every read of the current user until `settled` ends, fulfilled or
 * not. The start-up calls it before anything reads a user-owned table. The
 * work that settles the identity must not read the current user itself
 * (it would wait for itself): it reads and writes `USER_ID` as a setting.
 */
export function holdCurrentUserUntil(settled: Promise<unknown>): void {
  settling = settled.then(
    () => undefined,
    () => undefined,
  );
}

/** Resolves once the current user may be read (at once unless the start-up is settling it). */
export function currentUserSettled(): Promise<void> {
  return settling;
}

/** The stored subject on this handle, or "" when the row is missing or empty; waits while the identity is settled. */
export async function readCurrentUserId(db: DbHandle): Promise<string> {
  await settling;
  const rows = await db.select<{ value: unknown }>(sql`SELECT value FROM settings WHERE key = 'USER_ID'`);
  const v = rows[0]?.value;
  return v === undefined || v === null ? '' : String(v);
}

/** The signed-in user's sign-in subject, or "" when nobody is signed in. */
export async function getCurrentUserId(): Promise<string> {
  return readCurrentUserId(await getDb());
}

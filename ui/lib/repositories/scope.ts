// Scoping of the repository's user-owned operations: each reads the current
// user afresh; with nobody signed in, reads yield their empty result and
// writes and deletes do nothing.
import { getDb } from '../db';
import { readCurrentUserId } from '../db/currentUser';
import type { DbHandle } from '../db/handle';

export interface Scope {
  db: DbHandle;
  userId: string;
}

/** The handle and the current user, or null when nobody is signed in. */
export async function scoped(): Promise<Scope | null> {
  const db = await getDb();
  const userId = await readCurrentUserId(db);
  return userId ? { db, userId } : null;
}

export const nowIso = (): string => new Date().toISOString();

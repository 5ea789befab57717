// The page's first database access at start-up: open the database, then
// seed the help centre's content and, after it, the lab's catalogue. The two
// contents load as chunks of their own while the database opens, so the
// page's entry does not carry them (only their views and this step use them).
import { getDb } from '../db';
import type { DbHandle } from '../db/handle';

let opened: Promise<DbHandle> | null = null;

/**
 * Resolves once the database is open and both seeders have run; callers
 * that come while that runs wait for the same open and seeding, and later
 * callers get the handle at once. Rejects with the open's failure (nothing
 * is seeded then) or with a seeder's, and forgets a failure so that a later
 * call tries again. Only callers of this step see a seeder's failure: every
 * other caller of `getDb` has its handle once the pruning is done.
 */
export function openDatabase(): Promise<DbHandle> {
  opened ??= (async () => {
    try {
      const help = import('../helpService');
      const lab = import('../labTestService');
      const db = await getDb();
      await (await help).seedHelpContent(db);
      await (await lab).seedLabTestDefinitions(db);
      return db;
    } catch (e) {
      opened = null;
      throw e;
    }
  })();
  return opened;
}

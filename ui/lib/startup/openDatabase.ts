// The page's first database access at start-up: open the database, then
// seed the help centre's content and, after it, the lab's catalogue.
import { getDb } from '../db';
import type { DbHandle } from '../db/handle';
import { seedHelpContent } from '../helpService';
import { seedLabTestDefinitions } from '../labTestService';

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
      const db = await getDb();
      await seedHelpContent(db);
      await seedLabTestDefinitions(db);
      return db;
    } catch (e) {
      opened = null;
      throw e;
    }
  })();
  return opened;
}

// The page's first database access at start-up: open the database, then
// seed the help centre's content and, after it, the lab's catalogue.
import { getDb } from '../db';
import type { DbHandle } from '../db/handle';
import { seedHelpContent } from '../helpService';
import { seedLabTestDefinitions } from '../labTestService';

/**
 * Resolves once the database is open and both seeders have run. Rejects
 * with the open's failure (nothing is seeded then) or with a seeder's; only
 * this call sees a seeder's failure, since every other caller of `getDb`
 * has its handle once the pruning is done. Seeding runs again at the next
 * page start.
 */
export async function openDatabase(): Promise<DbHandle> {
  const db = await getDb();
  await seedHelpContent(db);
  await seedLabTestDefinitions(db);
  return db;
}

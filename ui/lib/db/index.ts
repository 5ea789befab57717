// The page's local database: `getDb` opens "sqlite:ovd.db" once per page,
// prepares the connection, creates and migrates the schema and prunes
// expired rows. Every module that touches the database gets its handle
// here. Seeding the built-in content is the page's start-up step that
// follows the open (ui/lib/startup/openDatabase.ts).
import { Database } from '../host/sql';
import { DbHandle } from './handle';
import { pruneExpiredRows } from './retention';
import {
  CREATE_AUDIT_INDEX,
  CREATE_LAB_DEFINITIONS,
  CREATE_TABLES,
  DB_URL,
  defaultProxyAddress,
  defaultSignInAddress,
  GUARDED_INDEXES,
  MIGRATION_PURGED_SECRET_KEYS,
  MIGRATION_STEPS,
  SCHEMA_COLUMNS,
  settingsSeeds,
  TARGET_DB_VERSION,
  USER_SCOPED_TABLES,
} from './schema';
import { sql, table, TABLE_NAMES, type SqlStatement } from './sql';
import { compareDottedVersions } from './version';

export { DbHandle } from './handle';
export type { SqlStatement } from './sql';
export { sql, table } from './sql';

let handle: DbHandle | null = null;
let opening: Promise<DbHandle> | null = null;

/**
 * The database handle. The first call opens and prepares the file; calls made
 * while that runs wait for it, and every caller receives the handle once the
 * schema, migration, indexes and pruning are done. A failed load is not
 * remembered (the next call tries again); a failed schema run fails this
 * open's callers but leaves the handle to later calls.
 */
export function getDb(): Promise<DbHandle> {
  if (handle) return Promise.resolve(handle);
  opening ??= openAndPrepare();
  return opening;
}

async function openAndPrepare(): Promise<DbHandle> {
  let db: DbHandle;
  try {
    db = new DbHandle(await Database.load(DB_URL));
  } catch (e) {
    opening = null;
    throw e;
  }
  await applyPragmas(db);
  try {
    await initSchema(db);
  } finally {
    handle = db;
    opening = null;
  }
  return db;
}

const PRAGMAS: ReadonlyArray<readonly [SqlStatement, string]> = [
  [sql`PRAGMA foreign_keys = ON`, 'PRAGMA foreign_keys = ON'],
  [sql`PRAGMA journal_mode = WAL`, 'PRAGMA journal_mode = WAL'],
  [sql`PRAGMA busy_timeout = 10000`, 'PRAGMA busy_timeout = 10000'],
];

async function applyPragmas(db: DbHandle): Promise<void> {
  for (const [stmt, label] of PRAGMAS) {
    try {
      await db.execute(stmt);
    } catch (e) {
      console.warn(`[db] ${label} failed:`, e);
    }
  }
}

/** Schema steps 1 to 7: tables, audit index, settings seed, migration, indexes, pruning. */
async function initSchema(db: DbHandle): Promise<void> {
  for (const stmt of CREATE_TABLES) await db.execute(stmt);
  await db.execute(CREATE_AUDIT_INDEX);
  await db.execute(CREATE_LAB_DEFINITIONS);
  for (const [key, value] of settingsSeeds()) {
    await db.execute(sql`INSERT OR IGNORE INTO settings (key, value) VALUES (${key}, ${value})`);
  }
  await migrate(db);
  for (const stmt of GUARDED_INDEXES) {
    try {
      await db.execute(stmt);
    } catch (e) {
      console.warn('[db] index creation failed:', stmt.text, e);
    }
  }
  try {
    await pruneExpiredRows(db);
  } catch (e) {
    console.warn('[db] retention pruning failed (non-critical):', e);
  }
}

async function readSetting(db: DbHandle, key: string): Promise<string | null> {
  const rows = await db.select<{ value: unknown }>(sql`SELECT value FROM settings WHERE key = ${key}`);
  const v = rows[0]?.value;
  return v === undefined || v === null ? null : String(v);
}

function isDuplicateColumn(e: unknown): boolean {
  const text = e instanceof Error ? e.message : String(e);
  return text.includes('duplicate column name');
}

/**
 * Brings an older file to the target version. Any failure other than a
 * column that already exists stops the run before `DB_VERSION` is written,
 * so the next page start runs it again; the version is written only once
 * every column of the schema is present.
 */
async function migrate(db: DbHandle): Promise<void> {
  const stored = (await readSetting(db, 'DB_VERSION')) || '0';
  if (compareDottedVersions(stored, TARGET_DB_VERSION) >= 0) return;

  for (const key of MIGRATION_PURGED_SECRET_KEYS) {
    await db.execute(sql`DELETE FROM settings WHERE key = ${key}`);
  }
  for (const step of MIGRATION_STEPS) {
    if (compareDottedVersions(stored, step.version) >= 0) continue;
    for (const alter of step.alters) {
      try {
        await db.execute(alter);
      } catch (e) {
        if (!isDuplicateColumn(e)) throw e;
      }
    }
    if (step.backfillUserId) {
      const userId = await readSetting(db, 'USER_ID');
      if (userId) {
        for (const t of USER_SCOPED_TABLES) {
          await db.execute(sql`UPDATE ${table(t)} SET user_id = ${userId} WHERE user_id IS NULL`);
        }
      }
    }
  }
  await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES ('ORVA_ENDPOINT', ${defaultProxyAddress()})`);
  await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES ('VM1_AUTH_URL', ${defaultSignInAddress()})`);
  await assertSchemaComplete(db);
  await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES ('DB_VERSION', ${TARGET_DB_VERSION})`);
}

async function assertSchemaComplete(db: DbHandle): Promise<void> {
  for (const t of TABLE_NAMES) {
    const rows = await db.select<{ name: string }>(sql`SELECT name FROM pragma_table_info(${t})`);
    const present = new Set(rows.map((r) => r.name));
    const missing = SCHEMA_COLUMNS[t].filter((c) => !present.has(c));
    if (missing.length > 0) {
      throw new Error(`[db] migration incomplete: ${t} lacks ${missing.join(', ')}`);
    }
  }
}

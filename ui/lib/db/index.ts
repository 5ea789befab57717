// The page's local database: `getDb` opens "sqlite:ovd.db" once per page,
// prepares the connection, creates and migrates the schema and prunes
// expired rows. Every module that touches the database gets its handle
// here. Seeding the built-in content is the page's start-up step that
// follows the open (ui/lib/startup/openDatabase.ts).
import { Database } from '../host/sql';
import { DbHandle } from './handle';
import { DEAD_OUTBOX_ATTEMPTS, pruneExpiredRows } from './retention';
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
  UNOWNED_QUEUED_WRITE_ERROR,
  UNOWNED_ROWS_PENDING_KEY,
  USER_SCOPED_TABLES,
} from './schema';
import { inOneTransaction, parameterRows, sql, table, TABLE_NAMES, type SqlStatement } from './sql';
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

/**
 * Schema steps 1 to 7: tables, audit index, settings seed, migration,
 * indexes, pruning. Statements that succeed or fail together go to the
 * host as one transaction, so a start costs a handful of calls and commits
 * rather than one per statement; each guarded statement keeps its own
 * guard.
 */
async function initSchema(db: DbHandle): Promise<void> {
  await db.execute(
    inOneTransaction([
      ...CREATE_TABLES,
      CREATE_AUDIT_INDEX,
      CREATE_LAB_DEFINITIONS,
      sql`INSERT OR IGNORE INTO settings (key, value) VALUES ${parameterRows(settingsSeeds())}`,
    ]),
  );
  await migrate(db);
  await createGuardedIndexes(db);
  try {
    await pruneExpiredRows(db);
  } catch (e) {
    console.warn('[db] retention pruning failed (non-critical):', e);
  }
}

/** The guarded indexes: a failure is warned about and the next is tried. */
async function createGuardedIndexes(db: DbHandle): Promise<void> {
  await executeTogetherElseEach(db, GUARDED_INDEXES, (stmt, e) =>
    console.warn('[db] index creation failed:', stmt.text, e),
  );
}

/**
 * The statements in one transaction, one call and one commit in the usual
 * case; when that fails, each again on its own (the failing call undid the
 * others), and `failed` decides what the failure of one does: throw to end
 * the run, or return to go on with the next.
 */
async function executeTogetherElseEach(
  db: DbHandle,
  stmts: readonly SqlStatement[],
  failed: (stmt: SqlStatement, e: unknown) => void,
): Promise<void> {
  try {
    await db.execute(inOneTransaction(stmts));
    return;
  } catch {
    // Told apart one by one below.
  }
  for (const stmt of stmts) {
    try {
      await db.execute(stmt);
    } catch (e) {
      failed(stmt, e);
    }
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

/** The columns each table of the file has now, by table name. */
async function presentColumns(db: DbHandle): Promise<Map<string, Set<string>>> {
  const rows = await db.select<{ tbl: string; col: string }>(sql`SELECT m.name AS tbl, p.name AS col
      FROM sqlite_master AS m, pragma_table_info(m.name) AS p WHERE m.type = 'table'`);
  const present = new Map<string, Set<string>>();
  for (const { tbl, col } of rows) {
    let set = present.get(tbl);
    if (!set) present.set(tbl, (set = new Set()));
    set.add(col);
  }
  return present;
}

const ADD_COLUMN = /^ALTER TABLE (\w+) ADD COLUMN (\w+) /;

/**
 * Adds the columns of `alters` that the file lacks. An ALTER of a column
 * already there would only fail as a duplicate, so it is not sent. The rest
 * go in one transaction; if that fails (another process added one meanwhile,
 * or a real fault), each is tried on its own, where only "duplicate column
 * name" counts as done already and any other failure ends the run.
 */
async function addMissingColumns(db: DbHandle, alters: readonly SqlStatement[]): Promise<void> {
  if (alters.length === 0) return;
  const present = await presentColumns(db);
  const missing = alters.filter((alter) => {
    const [, tbl, col] = ADD_COLUMN.exec(alter.text) ?? [];
    return !(tbl && col && present.get(tbl)?.has(col));
  });
  if (missing.length === 0) return;
  await executeTogetherElseEach(db, missing, (_stmt, e) => {
    if (!isDuplicateColumn(e)) throw e;
  });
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

  await db.execute(
    inOneTransaction(MIGRATION_PURGED_SECRET_KEYS.map((key) => sql`DELETE FROM settings WHERE key = ${key}`)),
  );
  // The steps' columns in step order; a step's own updates run once the
  // columns of the steps up to it are there.
  let pending: SqlStatement[] = [];
  for (const step of MIGRATION_STEPS) {
    if (compareDottedVersions(stored, step.version) >= 0) continue;
    pending.push(...step.alters);
    if (!step.backfillUserId && !step.ownQueuedWrites) continue;
    await addMissingColumns(db, pending);
    pending = [];
    const userId = await readSetting(db, 'USER_ID');
    if (step.backfillUserId && userId) {
      await db.execute(
        inOneTransaction(
          USER_SCOPED_TABLES.map((t) => sql`UPDATE ${table(t)} SET user_id = ${userId} WHERE user_id IS NULL`),
        ),
      );
    }
    if (step.ownQueuedWrites) await ownQueuedWrites(db, userId);
  }
  await addMissingColumns(db, pending);
  await markUnownedRows(db);
  await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES ${parameterRows([
    ['ORVA_ENDPOINT', defaultProxyAddress()],
    ['VM1_AUTH_URL', defaultSignInAddress()],
  ])}`);
  await assertSchemaComplete(db);
  await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES ('DB_VERSION', ${TARGET_DB_VERSION})`);
}

/**
 * Queued writes from before they carried an owner go to the stored user,
 * who was signed in when they were queued; with nobody stored they are
 * made dead, kept with the reason until the retention prunes them.
 */
async function ownQueuedWrites(db: DbHandle, userId: string | null): Promise<void> {
  if (userId) {
    await db.execute(sql`UPDATE outbox SET user_id = ${userId} WHERE user_id IS NULL`);
  } else {
    await db.execute(sql`UPDATE outbox SET attempts = ${DEAD_OUTBOX_ATTEMPTS}, last_error = ${UNOWNED_QUEUED_WRITE_ERROR}
        WHERE user_id IS NULL AND attempts < ${DEAD_OUTBOX_ATTEMPTS}`);
  }
}

/** Leaves the mark for the next signed-in user to adopt the rows that still have no owner. */
async function markUnownedRows(db: DbHandle): Promise<void> {
  const checks = USER_SCOPED_TABLES.map((t) => sql`SELECT 1 AS one FROM ${table(t)} WHERE user_id IS NULL LIMIT 1`);
  for (const check of checks) {
    if ((await db.select(check)).length === 0) continue;
    await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES (${UNOWNED_ROWS_PENDING_KEY}, '1')`);
    return;
  }
}

async function assertSchemaComplete(db: DbHandle): Promise<void> {
  const present = await presentColumns(db);
  for (const t of TABLE_NAMES) {
    const missing = SCHEMA_COLUMNS[t].filter((c) => !present.get(t)?.has(c));
    if (missing.length > 0) {
      throw new Error(`[db] migration incomplete: ${t} lacks ${missing.join(', ')}`);
    }
  }
}

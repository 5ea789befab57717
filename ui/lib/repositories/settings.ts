// The key/value settings of the database (not user-scoped). Secrets never
// live here: they belong to the credential store.
import { getDb } from '../db';
import { MIGRATION_PURGED_SECRET_KEYS } from '../db/schema';
import { sql } from '../db/sql';

/**
 * Keys that name secrets: every key a migration purges, and two more.
 * `saveSetting` refuses these before any statement runs.
 */
export const FORBIDDEN_SETTING_KEYS: ReadonlySet<string> = new Set([
  ...MIGRATION_PURGED_SECRET_KEYS,
  'ID_TOKEN',
  'CREDENTIAL_ENC_KEY',
]);

/** The stored value, or null when the key has no row. */
export async function loadSetting(key: string): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ value: unknown }>(sql`SELECT value FROM settings WHERE key = ${key}`);
  const v = rows[0]?.value;
  return v === undefined || v === null ? null : String(v);
}

/** Rejects for a secret key with a text naming it; never writes one. */
export async function saveSetting(key: string, value: string): Promise<void> {
  if (FORBIDDEN_SETTING_KEYS.has(key)) {
    throw new Error(
      `[persistence] Refusing to write secret '${key}' to SQLite. Use storeCredential() from src/lib/credentials instead.`,
    );
  }
  const db = await getDb();
  await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES (${key}, ${value})`);
}

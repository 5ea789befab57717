// Rows of the `outbox` table: writes queued for the account server. Not
// user-scoped: a queued write belongs to the device until it is delivered.
// Times are the page's fixed-width ISO-8601 UTC text, so comparing them as
// text orders them in time.
import { getDb } from '../db';
import { DEAD_OUTBOX_ATTEMPTS } from '../db/retention';
import { sql } from '../db/sql';

export interface OutboxRow {
  id: string;
  endpoint: string;
  method: string;
  body: string | null;
  /** JSON text of the header map; read with care, an older or damaged row may hold anything. */
  headers: string | null;
  created_at: string;
  attempts: number;
  next_retry_at: string;
  last_error: string | null;
  kind: string;
  dedupe_key: string | null;
}

export async function insertOutboxRow(row: OutboxRow): Promise<void> {
  const db = await getDb();
  await db.execute(sql`INSERT INTO outbox
      (id, endpoint, method, body, headers, created_at, attempts, next_retry_at, last_error, kind, dedupe_key)
      VALUES (${row.id}, ${row.endpoint}, ${row.method}, ${row.body}, ${row.headers}, ${row.created_at},
              ${row.attempts}, ${row.next_retry_at}, ${row.last_error}, ${row.kind}, ${row.dedupe_key})`);
}

/** Removes every row, pending or dead, of this kind and de-duplication key. */
export async function deleteOutboxRowsOf(kind: string, dedupeKey: string): Promise<void> {
  const db = await getDb();
  await db.execute(sql`DELETE FROM outbox WHERE kind = ${kind} AND dedupe_key = ${dedupeKey}`);
}

export async function deleteOutboxRow(id: string): Promise<void> {
  const db = await getDb();
  await db.execute(sql`DELETE FROM outbox WHERE id = ${id}`);
}

/** Pending rows due by `now`, oldest first (insertion order among equal times). */
export async function dueOutboxRows(now: string): Promise<OutboxRow[]> {
  const db = await getDb();
  return db.select<OutboxRow>(sql`SELECT id, endpoint, method, body, headers, created_at, attempts, next_retry_at,
      last_error, kind, dedupe_key FROM outbox
      WHERE attempts < ${DEAD_OUTBOX_ATTEMPTS} AND next_retry_at <= ${now}
      ORDER BY created_at ASC, rowid ASC`);
}

/** Every row, pending and dead, oldest first. */
export async function allOutboxRows(): Promise<OutboxRow[]> {
  const db = await getDb();
  return db.select<OutboxRow>(sql`SELECT id, endpoint, method, body, headers, created_at, attempts, next_retry_at,
      last_error, kind, dedupe_key FROM outbox ORDER BY created_at ASC, rowid ASC`);
}

/** The newest pending row of this kind and key, or null. */
export async function pendingOutboxRow(kind: string, dedupeKey: string): Promise<OutboxRow | null> {
  const db = await getDb();
  const rows = await db.select<OutboxRow>(sql`SELECT id, endpoint, method, body, headers, created_at, attempts,
      next_retry_at, last_error, kind, dedupe_key FROM outbox
      WHERE kind = ${kind} AND dedupe_key = ${dedupeKey} AND attempts < ${DEAD_OUTBOX_ATTEMPTS}
      ORDER BY created_at DESC, rowid DESC LIMIT 1`);
  return rows[0] ?? null;
}

/** The kinds that have a pending row. */
export async function pendingOutboxKinds(): Promise<Set<string>> {
  const db = await getDb();
  const rows = await db.select<{ kind: string }>(
    sql`SELECT DISTINCT kind FROM outbox WHERE attempts < ${DEAD_OUTBOX_ATTEMPTS}`,
  );
  return new Set(rows.map((r) => r.kind));
}

/**
 * A failed delivery: the attempt count and the error, and, for a row that
 * waits again, its next time (a row that died keeps its last one).
 */
export async function recordOutboxFailure(
  id: string,
  attempts: number,
  lastError: string,
  nextRetryAt: string | null,
): Promise<void> {
  const db = await getDb();
  if (nextRetryAt === null) {
    await db.execute(sql`UPDATE outbox SET attempts = ${attempts}, last_error = ${lastError} WHERE id = ${id}`);
  } else {
    await db.execute(sql`UPDATE outbox SET attempts = ${attempts}, last_error = ${lastError},
        next_retry_at = ${nextRetryAt} WHERE id = ${id}`);
  }
}

/** Rows still to be delivered, and rows given up on (0 when none). */
export async function countOutboxRows(): Promise<{ pending: number; dead: number }> {
  const db = await getDb();
  const rows = await db.select<{ pending: number | null; dead: number | null }>(sql`SELECT
      SUM(CASE WHEN attempts < ${DEAD_OUTBOX_ATTEMPTS} THEN 1 ELSE 0 END) AS pending,
      SUM(CASE WHEN attempts >= ${DEAD_OUTBOX_ATTEMPTS} THEN 1 ELSE 0 END) AS dead FROM outbox`);
  return { pending: rows[0]?.pending ?? 0, dead: rows[0]?.dead ?? 0 };
}

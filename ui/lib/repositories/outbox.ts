// Rows of the `outbox` table: writes queued for the account server. Each
// belongs to the account that queued it (`user_id`), and only that
// account's rows are read, replaced, counted or delivered; with nobody
// signed in there are none. Times are the page's fixed-width ISO-8601 UTC
// text, so comparing them as text orders them in time.
import { getDb } from '../db';
import { DEAD_OUTBOX_ATTEMPTS } from '../db/retention';
import { sql } from '../db/sql';
import { scoped } from './scope';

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
  /** The account that queued it (its sign-in subject). */
  user_id: string;
}

export async function insertOutboxRow(row: OutboxRow): Promise<void> {
  const db = await getDb();
  await db.execute(sql`INSERT INTO outbox
      (id, endpoint, method, body, headers, created_at, attempts, next_retry_at, last_error, kind, dedupe_key, user_id)
      VALUES (${row.id}, ${row.endpoint}, ${row.method}, ${row.body}, ${row.headers}, ${row.created_at},
              ${row.attempts}, ${row.next_retry_at}, ${row.last_error}, ${row.kind}, ${row.dedupe_key}, ${row.user_id})`);
}

/** Removes every row, pending or dead, of the signed-in user of this kind and de-duplication key. */
export async function deleteOutboxRowsOf(kind: string, dedupeKey: string): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(
    sql`DELETE FROM outbox WHERE kind = ${kind} AND dedupe_key = ${dedupeKey} AND user_id = ${s.userId}`,
  );
}

export async function deleteOutboxRow(id: string): Promise<void> {
  const db = await getDb();
  await db.execute(sql`DELETE FROM outbox WHERE id = ${id}`);
}

/** `owner`'s pending rows due by `now`, oldest first (insertion order among equal times). */
export async function dueOutboxRows(owner: string, now: string): Promise<OutboxRow[]> {
  const db = await getDb();
  return db.select<OutboxRow>(sql`SELECT id, endpoint, method, body, headers, created_at, attempts, next_retry_at,
      last_error, kind, dedupe_key, user_id FROM outbox
      WHERE attempts < ${DEAD_OUTBOX_ATTEMPTS} AND next_retry_at <= ${now} AND user_id = ${owner}
      ORDER BY created_at ASC, rowid ASC`);
}

/** Every row of the signed-in user, pending and dead, oldest first. */
export async function allOutboxRows(): Promise<OutboxRow[]> {
  const s = await scoped();
  if (!s) return [];
  return s.db.select<OutboxRow>(sql`SELECT id, endpoint, method, body, headers, created_at, attempts, next_retry_at,
      last_error, kind, dedupe_key, user_id FROM outbox WHERE user_id = ${s.userId} ORDER BY created_at ASC, rowid ASC`);
}

/** The signed-in user's newest pending row of this kind and key, or null. */
export async function pendingOutboxRow(kind: string, dedupeKey: string): Promise<OutboxRow | null> {
  const s = await scoped();
  if (!s) return null;
  const rows = await s.db.select<OutboxRow>(sql`SELECT id, endpoint, method, body, headers, created_at, attempts,
      next_retry_at, last_error, kind, dedupe_key, user_id FROM outbox
      WHERE kind = ${kind} AND dedupe_key = ${dedupeKey} AND attempts < ${DEAD_OUTBOX_ATTEMPTS}
        AND user_id = ${s.userId}
      ORDER BY created_at DESC, rowid DESC LIMIT 1`);
  return rows[0] ?? null;
}

/** The kinds of which the signed-in user has a pending row. */
export async function pendingOutboxKinds(): Promise<Set<string>> {
  const s = await scoped();
  if (!s) return new Set();
  const rows = await s.db.select<{ kind: string }>(
    sql`SELECT DISTINCT kind FROM outbox WHERE attempts < ${DEAD_OUTBOX_ATTEMPTS} AND user_id = ${s.userId}`,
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

/** The signed-in user's rows still to be delivered, and those given up on (0 when none, or nobody is signed in). */
export async function countOutboxRows(): Promise<{ pending: number; dead: number }> {
  const s = await scoped();
  if (!s) return { pending: 0, dead: 0 };
  const rows = await s.db.select<{ pending: number | null; dead: number | null }>(sql`SELECT
      SUM(CASE WHEN attempts < ${DEAD_OUTBOX_ATTEMPTS} THEN 1 ELSE 0 END) AS pending,
      SUM(CASE WHEN attempts >= ${DEAD_OUTBOX_ATTEMPTS} THEN 1 ELSE 0 END) AS dead FROM outbox
      WHERE user_id = ${s.userId}`);
  return { pending: rows[0]?.pending ?? 0, dead: rows[0]?.dead ?? 0 };
}

// Retention: audit rows older than two years, and dead outbox rows (six
// failed attempts) whose last retry time is more than seven days past.
import type { DbHandle } from './handle';
import { sql } from './sql';

const DAY_MS = 86_400_000;
export const DEAD_OUTBOX_ATTEMPTS = 6;

export interface RetentionCutoffs {
  /** Audit rows with `ts` strictly before this are pruned. */
  auditBefore: string;
  /** Dead outbox rows with `next_retry_at` strictly before this are pruned. */
  outboxBefore: string;
}

/**
 * The cut-offs in the stored form (ISO-8601 UTC with milliseconds), so the
 * comparison is between the page's own timestamps and never goes through
 * SQLite's date functions, which read other forms differently.
 */
export function retentionCutoffs(now: Date): RetentionCutoffs {
  const audit = new Date(now.getTime());
  audit.setUTCFullYear(audit.getUTCFullYear() - 2);
  return {
    auditBefore: audit.toISOString(),
    outboxBefore: new Date(now.getTime() - 7 * DAY_MS).toISOString(),
  };
}

/** Deletes expired rows; errors reach the caller. */
export async function pruneExpiredRows(db: DbHandle, now: Date = new Date()): Promise<void> {
  const c = retentionCutoffs(now);
  await db.execute(sql`DELETE FROM audit_log WHERE ts < ${c.auditBefore}`);
  await db.execute(
    sql`DELETE FROM outbox WHERE attempts >= ${DEAD_OUTBOX_ATTEMPTS} AND next_retry_at < ${c.outboxBefore}`,
  );
}

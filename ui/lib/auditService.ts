// The audit log: one row per security- or export-relevant action of the
// signed-in user.
import { getDb } from './db';
import { sql } from './db/sql';
import { getCurrentUserId } from './db/currentUser';

export type AuditCategory = 'auth' | 'export' | 'settings' | 'data' | 'security';

export interface AuditEvent {
  id: string;
  category: AuditCategory;
  action: string;
  details: string | null;
  ts: string;
}

/** The signed-in user's id ("" when nobody is). */
export function getAuditUserId(): Promise<string> {
  return getCurrentUserId();
}

/**
 * Appends one row for the signed-in user; nothing when nobody is signed in.
 * Never rejects: a failure is logged, since callers have already done their work.
 */
export async function logAuditEvent(category: AuditCategory, action: string, details?: string | null): Promise<void> {
  try {
    const userId = await getAuditUserId();
    if (userId) await appendAuditRow(userId, category, action, details);
  } catch (e) {
    console.warn('[auditService] logAuditEvent failed:', e);
  }
}

/**
 * `logAuditEvent` for the user given, for the work that settles who the
 * signed-in user is (it cannot wait for that read). Never rejects.
 */
export async function logAuditEventFor(
  userId: string,
  category: AuditCategory,
  action: string,
  details?: string | null,
): Promise<void> {
  try {
    await appendAuditRow(userId, category, action, details);
  } catch (e) {
    console.warn('[auditService] logAuditEvent failed:', e);
  }
}

async function appendAuditRow(userId: string, category: AuditCategory, action: string, details?: string | null) {
  const db = await getDb();
  await db.execute(sql`INSERT INTO audit_log (id, user_id, category, action, details, ts)
      VALUES (${crypto.randomUUID()}, ${userId}, ${category}, ${action}, ${details ?? null}, ${new Date().toISOString()})`);
}

/** The signed-in user's events, newest first, at most `limit`. */
export async function listAuditEvents(limit = 1000): Promise<AuditEvent[]> {
  const userId = await getAuditUserId();
  if (!userId) return [];
  const db = await getDb();
  return db.select<AuditEvent>(sql`SELECT id, category, action, details, ts FROM audit_log
      WHERE user_id = ${userId} ORDER BY ts DESC LIMIT ${limit}`);
}

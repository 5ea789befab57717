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
    if (!userId) return;
    const db = await getDb();
    await db.execute(sql`INSERT INTO audit_log (id, user_id, category, action, details, ts)
        VALUES (${crypto.randomUUID()}, ${userId}, ${category}, ${action}, ${details ?? null}, ${new Date().toISOString()})`);
  } catch (e) {
    console.warn('[auditService] logAuditEvent failed:', e);
  }
}

/** The signed-in user's events, newest first, at most `limit`. */
export async function listAuditEvents(limit = 1000): Promise<AuditEvent[]> {
  const userId = await getAuditUserId();
  if (!userId) return [];
  const db = await getDb();
  return db.select<AuditEvent>(sql`SELECT id, category, action, details, ts FROM audit_log
      WHERE user_id = ${userId} ORDER BY ts DESC LIMIT ${limit}`);
}

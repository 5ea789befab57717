// The local data wipe of the signed-in user.
import { sql, table, type TableName } from '../db/sql';
import { scoped } from './scope';

export interface WipeCounts {
  conversations: number;
  messages: number;
  knowledgeDocs: number;
  labResults: number;
  analyticsEvents: number;
  auditEvents: number;
}

/** Fixed in Norwegian, whatever the interface language. */
export const NO_SIGNED_IN_USER_FOR_WIPE = 'Ingen innlogget bruker — logg inn før nullstilling';

const WIPE_COUNT_ORDER: ReadonlyArray<readonly [TableName, keyof WipeCounts]> = [
  ['conversations', 'conversations'],
  ['messages', 'messages'],
  ['knowledge_docs', 'knowledgeDocs'],
  ['lab_results', 'labResults'],
  ['analytics_events', 'analyticsEvents'],
  ['audit_log', 'auditEvents'],
];

/**
 * Messages before their conversations (foreign key). The user's queued
 * writes go too, uncounted: a reset leaves nothing of the user behind to
 * be sent later.
 */
const WIPE_DELETE_ORDER: readonly TableName[] = [
  'messages',
  'conversations',
  'knowledge_docs',
  'lab_results',
  'analytics_events',
  'audit_log',
  'outbox',
];

/**
 * Deletes every row the signed-in user owns and answers how many there were
 * (the queued writes are not counted). No transaction: a failure stops
 * where it is and fails the call.
 */
export async function wipeAllUserData(): Promise<WipeCounts> {
  const s = await scoped();
  if (!s) throw new Error(NO_SIGNED_IN_USER_FOR_WIPE);
  const counts: WipeCounts = {
    conversations: 0,
    messages: 0,
    knowledgeDocs: 0,
    labResults: 0,
    analyticsEvents: 0,
    auditEvents: 0,
  };
  for (const [t, field] of WIPE_COUNT_ORDER) {
    const rows = await s.db.select<{ n: number | null }>(
      sql`SELECT COUNT(*) AS n FROM ${table(t)} WHERE user_id = ${s.userId}`,
    );
    counts[field] = Number(rows[0]?.n ?? 0);
  }
  for (const t of WIPE_DELETE_ORDER) {
    await s.db.execute(sql`DELETE FROM ${table(t)} WHERE user_id = ${s.userId}`);
  }
  return counts;
}

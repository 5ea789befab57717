// Conversations of the signed-in user.
import type { Conversation } from '../chatTypes';
import { getDb } from '../db';
import { sql } from '../db/sql';
import { nowIso, scoped } from './scope';

interface ConversationRow {
  id: string;
  title: string;
  created_at: string;
  updated_at: string;
  auto_titled: number | null;
}

function conversationFromRow(r: ConversationRow): Conversation {
  return {
    id: r.id,
    title: r.title,
    createdAt: r.created_at,
    updatedAt: r.updated_at,
    autoTitled: r.auto_titled === null || r.auto_titled === undefined || r.auto_titled === 1,
  };
}

/** Newest change first. */
export async function loadConversations(): Promise<Conversation[]> {
  const s = await scoped();
  if (!s) return [];
  const rows = await s.db.select<ConversationRow>(
    sql`SELECT id, title, created_at, updated_at, auto_titled FROM conversations
        WHERE user_id = ${s.userId} ORDER BY updated_at DESC`,
  );
  return rows.map(conversationFromRow);
}

// The writes below are each one statement sent right after the shared
// handle, with the owner read inside the statement: no await between the
// call and the statement, so one page's writes reach the database (one
// connection, run in order) in the order they were started, and a message
// written just after its new conversation finds that conversation stored.

/** The signed-in user's id inside a statement; NULL, so matching nothing, when nobody is signed in. */
const CURRENT_USER = sql`(SELECT value FROM settings WHERE key = 'USER_ID' AND value <> '')`;

/**
 * Inserts the conversation or updates it in place. An upsert rather than a
 * replace: replacing would delete the row its messages refer to, and a row
 * of another user is never taken over (its owner is kept and it is left as is).
 */
export async function saveConversation(c: Conversation): Promise<void> {
  const db = await getDb();
  const autoTitled = c.autoTitled === false ? 0 : 1;
  await db.execute(sql`INSERT INTO conversations (id, title, created_at, updated_at, user_id, auto_titled)
      SELECT ${c.id}, ${c.title}, ${c.createdAt}, ${c.updatedAt}, owner.value, ${autoTitled}
      FROM settings AS owner WHERE owner.key = 'USER_ID' AND owner.value <> ''
      ON CONFLICT(id) DO UPDATE SET
        title = excluded.title,
        created_at = excluded.created_at,
        updated_at = excluded.updated_at,
        auto_titled = excluded.auto_titled
      WHERE conversations.user_id = excluded.user_id`);
}

/**
 * Deletes the conversation's messages, then the conversation (its messages
 * refer to it). Both statements are sent at once, so no other write of the
 * page lands between them.
 */
export async function deleteConversation(id: string): Promise<void> {
  const db = await getDb();
  await Promise.all([
    db.execute(sql`DELETE FROM messages WHERE conv_id = ${id} AND user_id = ${CURRENT_USER}`),
    db.execute(sql`DELETE FROM conversations WHERE id = ${id} AND user_id = ${CURRENT_USER}`),
  ]);
}

/** A title the user chose: it will not be replaced by a generated one. */
export async function renameConversation(id: string, title: string): Promise<void> {
  const db = await getDb();
  await db.execute(sql`UPDATE conversations SET title = ${title}, updated_at = ${nowIso()}, auto_titled = 0
      WHERE id = ${id} AND user_id = ${CURRENT_USER}`);
}

/** A generated title: it may be replaced again later. */
export async function setAutoTitle(id: string, title: string): Promise<void> {
  const db = await getDb();
  await db.execute(sql`UPDATE conversations SET title = ${title}, updated_at = ${nowIso()}, auto_titled = 1
      WHERE id = ${id} AND user_id = ${CURRENT_USER}`);
}

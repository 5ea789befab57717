// Conversations of the signed-in user.
import type { Conversation } from '../chatTypes';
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

/**
 * Inserts the conversation or updates it in place. An upsert rather than a
 * replace: replacing would delete the row its messages refer to, and a row
 * of another user is never taken over (its owner is kept and it is left as is).
 */
export async function saveConversation(c: Conversation): Promise<void> {
  const s = await scoped();
  if (!s) return;
  const autoTitled = c.autoTitled === false ? 0 : 1;
  await s.db.execute(sql`INSERT INTO conversations (id, title, created_at, updated_at, user_id, auto_titled)
      VALUES (${c.id}, ${c.title}, ${c.createdAt}, ${c.updatedAt}, ${s.userId}, ${autoTitled})
      ON CONFLICT(id) DO UPDATE SET
        title = excluded.title,
        created_at = excluded.created_at,
        updated_at = excluded.updated_at,
        auto_titled = excluded.auto_titled
      WHERE conversations.user_id = excluded.user_id`);
}

/** Deletes the conversation's messages, then the conversation (its messages refer to it). */
export async function deleteConversation(id: string): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`DELETE FROM messages WHERE conv_id = ${id} AND user_id = ${s.userId}`);
  await s.db.execute(sql`DELETE FROM conversations WHERE id = ${id} AND user_id = ${s.userId}`);
}

/** A title the user chose: it will not be replaced by a generated one. */
export async function renameConversation(id: string, title: string): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`UPDATE conversations SET title = ${title}, updated_at = ${nowIso()}, auto_titled = 0
      WHERE id = ${id} AND user_id = ${s.userId}`);
}

/** A generated title: it may be replaced again later. */
export async function setAutoTitle(id: string, title: string): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`UPDATE conversations SET title = ${title}, updated_at = ${nowIso()}, auto_titled = 1
      WHERE id = ${id} AND user_id = ${s.userId}`);
}

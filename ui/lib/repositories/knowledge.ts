// Knowledge documents of the signed-in user.
import { sql } from '../db/sql';
import { scoped } from './scope';

export interface KnowledgeDocRow {
  id: string;
  filename: string;
  content: string;
  pinned: number;
  created_at: string;
  user_id: string;
}

/** Newest first, as stored. */
export async function loadKnowledgeDocs(): Promise<KnowledgeDocRow[]> {
  const s = await scoped();
  if (!s) return [];
  return s.db.select<KnowledgeDocRow>(sql`SELECT id, filename, content, pinned, created_at, user_id
      FROM knowledge_docs WHERE user_id = ${s.userId} ORDER BY created_at DESC`);
}

export interface NewKnowledgeDoc {
  id: string;
  filename: string;
  content: string;
  pinned: boolean;
  createdAt: string;
}

/** A plain insert: a duplicate id fails. */
export async function saveKnowledgeDoc(d: NewKnowledgeDoc): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`INSERT INTO knowledge_docs (id, filename, content, pinned, created_at, user_id)
      VALUES (${d.id}, ${d.filename}, ${d.content}, ${d.pinned === true ? 1 : 0}, ${d.createdAt}, ${s.userId})`);
}

export async function deleteKnowledgeDoc(id: string): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`DELETE FROM knowledge_docs WHERE id = ${id} AND user_id = ${s.userId}`);
}

export async function toggleKnowledgeDocPinned(id: string): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`UPDATE knowledge_docs SET pinned = CASE WHEN pinned = 0 THEN 1 ELSE 0 END
      WHERE id = ${id} AND user_id = ${s.userId}`);
}

// The recall log: the signed-in user's newest 1,000 answers that recalled
// earlier context, with their conversation, a snippet and the keywords.
import { buildCsv, quoted } from '../csv';
import { getDb } from '../db';
import { sql } from '../db/sql';
import { finiteOr0 } from '../numbers';
import { getCurrentUserId } from '../persistence';
import { recallKeywordLabels } from '../recallKeywords';

export interface RecallLogRow {
  ts: string;
  /** "—" when the conversation has no title or is gone. */
  conversationTitle: string;
  snippet: string;
  recallCount: number;
  keywords: string[];
}

export const RECALL_LOG_LIMIT = 1000;
const SNIPPET_LENGTH = 80;

/**
 * The content without Markdown marks (every run of * _ ` # > - becomes one
 * space), white space collapsed, trimmed; beyond 80 characters its first 80
 * and "…".
 */
export function recallSnippet(content: string): string {
  const text = content.replace(/[*_`#>-]+/g, ' ').replace(/\s+/g, ' ').trim();
  const chars = Array.from(text);
  return chars.length > SNIPPET_LENGTH ? `${chars.slice(0, SNIPPET_LENGTH).join('')}…` : text;
}

interface StoredRecall {
  ts: string;
  title: string | null;
  content: string | null;
  recall_count: number | null;
  recall_keywords: string | null;
}

/** The newest 1,000 answers with recall of the signed-in user; none when nobody is signed in. */
export async function loadRecallLog(): Promise<RecallLogRow[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const rows = await db.select<StoredRecall>(sql`SELECT m.ts, c.title, m.content, m.recall_count, m.recall_keywords
    FROM messages m LEFT JOIN conversations c ON c.id = m.conv_id
    WHERE m.user_id = ${userId} AND m.role = 'assistant' AND m.recall_count > 0
    ORDER BY m.ts DESC LIMIT ${RECALL_LOG_LIMIT}`);
  return rows.map((r) => ({
    ts: String(r.ts),
    conversationTitle: r.title ? String(r.title) : '—',
    snippet: recallSnippet(String(r.content ?? '')),
    recallCount: finiteOr0(r.recall_count),
    keywords: recallKeywordLabels(r.recall_keywords),
  }));
}

export function buildRecallLogCsv(rows: readonly RecallLogRow[]): string {
  return buildCsv(
    ['timestamp', 'conversation', 'recall_count', 'keywords'],
    rows,
    (r) => [r.ts, quoted(r.conversationTitle), r.recallCount, quoted(r.keywords.join('; '))],
  );
}

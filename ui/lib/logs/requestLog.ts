// The request log: the signed-in user's newest 500 answers with model,
// tokens, recall and charge, and its CSV export.
import { buildCsv, numberText, quoted } from '../csv';
import { getDb } from '../db';
import { sql } from '../db/sql';
import { finiteOr0 } from '../numbers';
import { getCurrentUserId } from '../persistence';

export interface RequestLogRow {
  /** As stored (ISO text). */
  ts: string;
  /** "—" when the answer names no model. */
  model: string;
  /** Prompt tokens after compression. */
  tokensIn: number;
  /** Tokens saved by compression (the reply's own tokens are not stored). */
  tokensOut: number;
  recall: number;
  /** Charge in USD. */
  cost: number;
}

interface StoredRequest {
  ts: string;
  model_used: string | null;
  original_tokens: number | null;
  compressed_tokens: number | null;
  recall_count: number | null;
  customer_charge: number | null;
}

export const REQUEST_LOG_LIMIT = 500;

export function requestLogRow(r: StoredRequest): RequestLogRow {
  const tokensIn = finiteOr0(r.compressed_tokens);
  return {
    ts: String(r.ts),
    model: r.model_used ? String(r.model_used) : '—',
    tokensIn,
    tokensOut: Math.max(0, finiteOr0(r.original_tokens) - tokensIn),
    recall: finiteOr0(r.recall_count),
    cost: finiteOr0(r.customer_charge),
  };
}

/** The newest 500 answers of the signed-in user; none when nobody is signed in. */
export async function loadRequestLog(): Promise<RequestLogRow[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const rows = await db.select<StoredRequest>(sql`SELECT ts, model_used, original_tokens, compressed_tokens,
      recall_count, customer_charge FROM messages
    WHERE user_id = ${userId} AND role = 'assistant' ORDER BY ts DESC LIMIT ${REQUEST_LOG_LIMIT}`);
  return rows.map(requestLogRow);
}

export function buildRequestLogCsv(rows: readonly RequestLogRow[]): string {
  return buildCsv(
    ['timestamp', 'model', 'tokens_in', 'tokens_out', 'recall', 'cost_usd'],
    rows,
    (r) => [r.ts, quoted(r.model), r.tokensIn, r.tokensOut, r.recall, numberText(r.cost.toFixed(6))],
  );
}

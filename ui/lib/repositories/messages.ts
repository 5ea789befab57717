// Messages of the signed-in user's conversations, and the totals over them.
// The row type, the SELECT list and the INSERT list all come from the one
// column list of the schema, SCHEMA_COLUMNS.messages.
import type { BillingMode, CustomerType, Message, QrnData, RecallSource } from '../chatTypes';
import { getDb } from '../db';
import { CURRENT_USER_ID, currentUserSettled } from '../db/currentUser';
import { assignFromExcluded, columns, parameters, sql, withValues, type ColumnName, type SqlStatement } from '../db/sql';
import { SCHEMA_COLUMNS } from '../db/tables';
import { storedQrnData } from '../qrnBlock';
import type { SqlValue } from '../host/sql';
import { scoped } from './scope';

type MessageColumn = ColumnName<'messages'>;
/** Names that must be columns of `messages` (a misspelt one fails the type check). */
type Columns<C extends MessageColumn> = C;

/** Every column but the owner, which is written and never read back. */
type StoredColumn = Exclude<MessageColumn, 'user_id'>;
type RequiredTextColumn = Columns<'id' | 'conv_id' | 'role' | 'content' | 'ts'>;
type NullableTextColumn = Columns<
  | 'model_used'
  | 'routing_reason'
  | 'recall_keywords'
  | 'recall_sources'
  | 'qrn_data'
  | 'customer_type'
  | 'mode'
  | 'tier'
  | 'request_id'
>;

/** A `messages` row as read back; every column not named text above is numeric. */
export type MessageRow = {
  [C in StoredColumn]: C extends RequiredTextColumn ? string : C extends NullableTextColumn ? string | null : number | null;
};

const STORED_COLUMNS: readonly StoredColumn[] = SCHEMA_COLUMNS.messages.filter(
  (c): c is StoredColumn => c !== 'user_id',
);
const SELECT_LIST = columns('messages', STORED_COLUMNS);
/** The stored columns in order, then the owner, which the statement takes from `settings`. */
const INSERT_LIST = columns('messages', [...STORED_COLUMNS, 'user_id']);
const UPDATE_LIST = assignFromExcluded(
  'messages',
  STORED_COLUMNS.filter((c) => c !== 'id'),
);

/**
 * Keywords as stored: a JSON array (current form) or a comma list (older
 * rows). Empty or NULL gives undefined; an empty JSON array an empty list.
 */
export function parseKeywordList(text: string | null | undefined): string[] | undefined {
  if (!text) return undefined;
  if (text.startsWith('[')) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) return parsed.map((x) => String(x)).filter((x) => x !== '');
    } catch {
      // Falls back to the comma form below.
    }
  }
  const words = text
    .split(',')
    .map((w) => w.trim())
    .filter((w) => w !== '');
  return words.length > 0 ? words : undefined;
}

const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** Stored recall sources; damaged text or elements without a snippet are dropped. */
export function parseStoredRecallSources(text: string | null | undefined): RecallSource[] | undefined {
  if (!text) return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return undefined;
  }
  return recallSourcesOf(parsed);
}

/** The recall sources of a parsed JSON value: a list whose elements without a snippet are dropped. */
export function recallSourcesOf(parsed: unknown): RecallSource[] | undefined {
  if (!Array.isArray(parsed)) return undefined;
  const out: RecallSource[] = [];
  for (const item of parsed) {
    if (typeof item !== 'object' || item === null) continue;
    const o = item as Record<string, unknown>;
    if (typeof o.snippet !== 'string' || o.snippet === '') continue;
    const src: RecallSource = { snippet: o.snippet };
    if (isFiniteNumber(o.turnNumber)) src.turnNumber = o.turnNumber;
    if (isFiniteNumber(o.score)) src.score = o.score;
    if (typeof o.ts === 'string' && o.ts !== '') src.ts = o.ts;
    out.push(src);
  }
  return out.length > 0 ? out : undefined;
}

const STORED_MODES: readonly BillingMode[] = ['normal', 'passive', 'first-turn', 'passthrough'];

function parseQrn(text: string | null): QrnData | undefined {
  if (text === null || text === undefined) return undefined;
  try {
    return storedQrnData(JSON.parse(text));
  } catch {
    return undefined;
  }
}

/** Sets `field` when the value is present; absent fields stay out of the record. */
function put<K extends keyof Message>(m: Message, field: K, value: Message[K] | undefined): void {
  if (value !== undefined) m[field] = value;
}

const nonNull = <T>(v: T | null | undefined): T | undefined => (v === null || v === undefined ? undefined : v);
const nonEmpty = (v: string | null | undefined): string | undefined => (v ? v : undefined);
const flag = (v: number | null): boolean | undefined => (v === 1 ? true : v === 0 ? false : undefined);
const positive = (v: number | null): number | undefined => (isFiniteNumber(v) && v > 0 ? v : undefined);

export function messageFromRow(r: MessageRow): Message {
  const m: Message = { id: r.id, convId: r.conv_id, role: r.role as Message['role'], content: r.content, ts: r.ts };
  put(m, 'tokensSaved', nonNull(r.tokens_saved));
  put(m, 'recallCount', nonNull(r.recall_count));
  put(m, 'compressionRatio', nonNull(r.compression_ratio));
  put(m, 'originalTokens', nonNull(r.original_tokens));
  put(m, 'compressedTokens', nonNull(r.compressed_tokens));
  put(m, 'costWithOrva', nonNull(r.cost_with_orva));
  put(m, 'costWithoutOrva', nonNull(r.cost_without_orva));
  put(m, 'customerCharge', nonNull(r.customer_charge));
  put(m, 'grossSavings', nonNull(r.gross_savings));
  m.balanceAfter = r.balance_after ?? null;
  put(m, 'customerSavings', nonNull(r.customer_savings));
  put(m, 'orvacoProfit', nonNull(r.orvaco_profit));
  if (r.customer_type === 'api' || r.customer_type === 'credit') m.customerType = r.customer_type as CustomerType;
  put(m, 'modelUsed', nonEmpty(r.model_used));
  put(m, 'routingReason', nonEmpty(r.routing_reason));
  put(m, 'recallKeywords', parseKeywordList(r.recall_keywords));
  put(m, 'qrnData', parseQrn(r.qrn_data));
  put(m, 'tokensSavedCustomer', nonNull(r.tokens_saved_customer));
  put(m, 'tokensSavedOrvaco', nonNull(r.tokens_saved_orvaco));
  put(m, 'bonusBurn', nonNull(r.bonus_burn));
  if (STORED_MODES.includes(r.mode as BillingMode)) m.mode = r.mode as BillingMode;
  put(m, 'firstTurn', flag(r.first_turn));
  put(m, 'balanceEstimated', flag(r.balance_estimated));
  put(m, 'listpriceUsd', positive(r.listprice_usd));
  put(m, 'tier', nonEmpty(r.tier));
  put(m, 'enterpriseDiscountPctApplied', positive(r.enterprise_discount_pct_applied));
  put(m, 'requestId', nonEmpty(r.request_id));
  put(m, 'recallSources', parseStoredRecallSources(r.recall_sources));
  return m;
}

/**
 * A number field as written: its value when it is a finite number, else the
 * field's absent value. A header that produced NaN or Infinity thus costs
 * that one figure, not the whole answer (the `sql` tag refuses such values).
 */
const amount = (v: number | undefined, absent: 0 | null): number | null => (isFiniteNumber(v) ? v : absent);
const boolColumn = (v: boolean | undefined): SqlValue => (v === true ? 1 : v === false ? 0 : null);
const listColumn = (v: readonly unknown[] | undefined): SqlValue => (v && v.length > 0 ? JSON.stringify(v) : null);

/** The record as the values of its stored columns. */
function messageColumns(m: Message): Record<StoredColumn, SqlValue> {
  return {
    id: m.id,
    conv_id: m.convId,
    role: m.role,
    content: m.content,
    tokens_saved: amount(m.tokensSaved, null),
    recall_count: amount(m.recallCount, null),
    compression_ratio: amount(m.compressionRatio, 0),
    original_tokens: amount(m.originalTokens, 0),
    compressed_tokens: amount(m.compressedTokens, 0),
    cost_with_orva: amount(m.costWithOrva, 0),
    cost_without_orva: amount(m.costWithoutOrva, 0),
    model_used: m.modelUsed || null,
    routing_reason: m.routingReason || null,
    recall_keywords: listColumn(m.recallKeywords),
    recall_sources: listColumn(m.recallSources),
    ts: m.ts,
    qrn_data: m.qrnData !== undefined ? JSON.stringify(m.qrnData) : null,
    customer_charge: amount(m.customerCharge, 0),
    gross_savings: amount(m.grossSavings, 0),
    balance_after: amount(m.balanceAfter ?? undefined, null),
    customer_savings: amount(m.customerSavings, 0),
    orvaco_profit: amount(m.orvacoProfit, 0),
    customer_type: m.customerType ?? null,
    tokens_saved_customer: amount(m.tokensSavedCustomer, 0),
    tokens_saved_orvaco: amount(m.tokensSavedOrvaco, 0),
    bonus_burn: amount(m.bonusBurn, 0),
    mode: m.mode ?? null,
    first_turn: boolColumn(m.firstTurn),
    balance_estimated: boolColumn(m.balanceEstimated),
    listprice_usd: amount(m.listpriceUsd, 0),
    tier: m.tier ?? null,
    enterprise_discount_pct_applied: amount(m.enterpriseDiscountPctApplied, 0),
    request_id: m.requestId ?? null,
  };
}

/** The conversation's messages, oldest first; the current user is read by the same statement. */
export async function loadMessages(convId: string): Promise<Message[]> {
  const db = await getDb();
  await currentUserSettled();
  const rows = await db.select<MessageRow>(sql`SELECT ${SELECT_LIST} FROM messages
      WHERE conv_id = ${convId} AND user_id = (${CURRENT_USER_ID}) ORDER BY ts ASC`);
  return rows.map(messageFromRow);
}

/**
 * Writes all 34 columns, or rewrites them in place for a message of the same
 * owner. The current user and the ownership of the conversation are checked
 * inside the statements themselves: nothing is written when nobody is
 * signed in, when the conversation is not the current user's, or when the id
 * belongs to another user's message, which stays as it is.
 *
 * A new message takes one plain insert. Only when that inserts nothing (the
 * id exists) does the upsert run, whose statement costs SQLite markedly more
 * to prepare; it is sent after the insert's answer, so a write started in
 * between lands first. A reply over its placeholder takes `replaceMessage`.
 */
export async function saveMessage(m: Message): Promise<void> {
  const db = await getDb();
  const values = ownedRowValues(m);
  const inserted = await db.execute(withValues(INSERT_OWNED_ROW, values));
  if (inserted.rowsAffected > 0) return;
  await db.execute(withValues(UPSERT_OWNED_ROW, values));
}

/**
 * `saveMessage` for a message that is stored already, as a reply over its
 * placeholder: the upsert alone, one statement, so it lands in the order it
 * was started (a read started after it sees the reply, not the placeholder).
 */
export async function replaceMessage(m: Message): Promise<void> {
  const db = await getDb();
  await db.execute(withValues(UPSERT_OWNED_ROW, ownedRowValues(m)));
}

/** The row to write, with the current user as owner; no row when nobody is signed in or the conversation is not theirs. */
function ownedRow(values: readonly SqlValue[], convId: string): SqlStatement {
  return sql`SELECT ${parameters(values)}, owner.value
      FROM settings AS owner
      JOIN conversations AS conv ON conv.id = ${convId} AND conv.user_id = owner.value
      WHERE owner.key = 'USER_ID' AND owner.value <> ''`;
}

// The two writes of a message, built once: every save sends the same texts
// with the message's values (`ownedRowValues`), as `ownedRow` numbers them.
const OWNED_ROW = ownedRow(
  STORED_COLUMNS.map(() => null),
  '',
);
const INSERT_OWNED_ROW = sql`INSERT OR IGNORE INTO messages (${INSERT_LIST}) ${OWNED_ROW}`;
const UPSERT_OWNED_ROW = sql`INSERT INTO messages (${INSERT_LIST}) ${OWNED_ROW}
      ON CONFLICT(id) DO UPDATE SET ${UPDATE_LIST} WHERE messages.user_id = excluded.user_id`;

/** The values of `ownedRow` for a message: its stored columns in order, then its conversation. */
function ownedRowValues(m: Message): SqlValue[] {
  const row = messageColumns(m);
  const values: SqlValue[] = STORED_COLUMNS.map((c) => row[c]);
  values.push(m.convId);
  return values;
}

export interface TotalSavings {
  totalTokensSaved: number;
  totalCostSaved: number;
}

/**
 * Per row the customer's share when above 0, else the gap between the costs
 * with and without compression, summed over every message of the user from
 * the usage index idx_messages_user_role_usage, which holds every column the
 * sum reads, so no row of the table is touched.
 */
export async function loadTotalSavings(): Promise<TotalSavings> {
  const s = await scoped();
  if (!s) return { totalTokensSaved: 0, totalCostSaved: 0 };
  const rows = await s.db.select<{ tokens: number | null; cost: number | null }>(sql`SELECT
      COALESCE(SUM(tokens_saved), 0) AS tokens,
      COALESCE(SUM(CASE WHEN customer_savings > 0 THEN customer_savings
                        ELSE ABS(COALESCE(cost_with_orva, 0) - COALESCE(cost_without_orva, 0)) END), 0) AS cost
    FROM messages WHERE user_id = ${s.userId}`);
  const r = rows[0];
  return { totalTokensSaved: Number(r?.tokens ?? 0), totalCostSaved: Number(r?.cost ?? 0) };
}

/** Whether the current user has sent a message in any stored conversation (false when nobody is signed in). */
export async function hasSentMessages(): Promise<boolean> {
  const db = await getDb();
  const rows = await db.select<{ sent: number }>(
    sql`SELECT EXISTS (SELECT 1 FROM messages WHERE user_id = (${CURRENT_USER_ID}) AND role = ${'user'}) AS sent`,
  );
  return Number(rows[0]?.sent ?? 0) === 1;
}

/**
 * Prompt tokens after compression, summed over the user's answers (0 when
 * nobody is signed in), in one round trip: the user's id is looked up once,
 * as the key of the usage index idx_messages_user_role_usage, which holds
 * every column the sum reads, so no row of the table is touched.
 */
export async function loadTotalTokensUsed(): Promise<number> {
  const db = await getDb();
  await currentUserSettled();
  const rows = await db.select<{ total: number | null }>(
    sql`SELECT COALESCE(SUM(compressed_tokens), 0) AS total FROM messages
        WHERE user_id = (${CURRENT_USER_ID}) AND role = ${'assistant'}`,
  );
  return Number(rows[0]?.total ?? 0);
}

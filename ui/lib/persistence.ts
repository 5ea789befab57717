// The repository: typed operations on the local database. Every operation on
// a user-owned table reads `USER_ID` afresh and is limited to that user's
// rows; with nobody signed in, reads are empty and writes do nothing.
// Database errors reach the caller unchanged.
import type { BillingMode, Conversation, CustomerType, Message, QrnData, RecallSource } from './chatTypes';
import { getDb } from './db';
import type { DbHandle } from './db/handle';
import { MIGRATION_PURGED_SECRET_KEYS } from './db/schema';
import { sql, table, type TableName } from './db/sql';
import type { SqlValue } from './host/sql';

/** The signed-in user's sign-in subject, or "" when nobody is signed in. */
export async function getCurrentUserId(): Promise<string> {
  const db = await getDb();
  return readUserId(db);
}

async function readUserId(db: DbHandle): Promise<string> {
  const rows = await db.select<{ value: unknown }>(sql`SELECT value FROM settings WHERE key = 'USER_ID'`);
  const v = rows[0]?.value;
  return typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v);
}

/** The handle and the current user, or null when nobody is signed in. */
async function scoped(): Promise<{ db: DbHandle; userId: string } | null> {
  const db = await getDb();
  const userId = await readUserId(db);
  return userId ? { db, userId } : null;
}

const nowIso = (): string => new Date().toISOString();

// ---- conversations -------------------------------------------------------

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

/** Deletes the conversation's messages, then the conversation. */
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

// ---- messages ------------------------------------------------------------

export interface MessageRow {
  id: string;
  conv_id: string;
  role: string;
  content: string;
  tokens_saved: number | null;
  recall_count: number | null;
  compression_ratio: number | null;
  original_tokens: number | null;
  compressed_tokens: number | null;
  cost_with_orva: number | null;
  cost_without_orva: number | null;
  model_used: string | null;
  routing_reason: string | null;
  recall_keywords: string | null;
  recall_sources: string | null;
  ts: string;
  qrn_data: string | null;
  customer_charge: number | null;
  gross_savings: number | null;
  balance_after: number | null;
  customer_savings: number | null;
  orvaco_profit: number | null;
  customer_type: string | null;
  tokens_saved_customer: number | null;
  tokens_saved_orvaco: number | null;
  bonus_burn: number | null;
  mode: string | null;
  first_turn: number | null;
  balance_estimated: number | null;
  listprice_usd: number | null;
  tier: string | null;
  enterprise_discount_pct_applied: number | null;
  request_id: string | null;
}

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
    const v: unknown = JSON.parse(text);
    return typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as QrnData) : undefined;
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

const boolColumn = (v: boolean | undefined): SqlValue => (v === true ? 1 : v === false ? 0 : null);
const listColumn = (v: readonly unknown[] | undefined): SqlValue => (v && v.length > 0 ? JSON.stringify(v) : null);

export async function loadMessages(convId: string): Promise<Message[]> {
  const s = await scoped();
  if (!s) return [];
  const rows = await s.db.select<MessageRow>(sql`SELECT id, conv_id, role, content, tokens_saved, recall_count,
      compression_ratio, original_tokens, compressed_tokens, cost_with_orva, cost_without_orva, model_used,
      routing_reason, recall_keywords, recall_sources, ts, qrn_data, customer_charge, gross_savings, balance_after,
      customer_savings, orvaco_profit, customer_type, tokens_saved_customer, tokens_saved_orvaco, bonus_burn, mode,
      first_turn, balance_estimated, listprice_usd, tier, enterprise_discount_pct_applied, request_id
    FROM messages WHERE conv_id = ${convId} AND user_id = ${s.userId} ORDER BY ts ASC`);
  return rows.map(messageFromRow);
}

/**
 * Writes all 34 columns, replacing a row with the same id. The owner is read
 * inside the statement itself (one round trip on the hot path of a chat
 * turn); with nobody signed in the SELECT yields no row and nothing is written.
 */
export async function saveMessage(m: Message): Promise<void> {
  const db = await getDb();
  await db.execute(sql`INSERT OR REPLACE INTO messages (
      id, conv_id, role, content, tokens_saved, recall_count, compression_ratio, original_tokens,
      compressed_tokens, cost_with_orva, cost_without_orva, model_used, routing_reason, recall_keywords,
      recall_sources, ts, qrn_data, customer_charge, gross_savings, balance_after, customer_savings,
      orvaco_profit, customer_type, user_id, tokens_saved_customer, tokens_saved_orvaco, bonus_burn, mode,
      first_turn, balance_estimated, listprice_usd, tier, enterprise_discount_pct_applied, request_id
    ) SELECT
      ${m.id}, ${m.convId}, ${m.role}, ${m.content}, ${m.tokensSaved ?? null}, ${m.recallCount ?? null},
      ${m.compressionRatio || 0}, ${m.originalTokens ?? 0}, ${m.compressedTokens ?? 0}, ${m.costWithOrva ?? 0},
      ${m.costWithoutOrva ?? 0}, ${m.modelUsed || null}, ${m.routingReason || null}, ${listColumn(m.recallKeywords)},
      ${listColumn(m.recallSources)}, ${m.ts}, ${m.qrnData !== undefined ? JSON.stringify(m.qrnData) : null},
      ${m.customerCharge ?? 0}, ${m.grossSavings ?? 0}, ${m.balanceAfter ?? null}, ${m.customerSavings ?? 0},
      ${m.orvacoProfit ?? 0}, ${m.customerType ?? null}, settings.value, ${m.tokensSavedCustomer ?? 0},
      ${m.tokensSavedOrvaco ?? 0}, ${m.bonusBurn ?? 0}, ${m.mode ?? null}, ${boolColumn(m.firstTurn)},
      ${boolColumn(m.balanceEstimated)}, ${m.listpriceUsd ?? 0}, ${m.tier ?? null},
      ${m.enterpriseDiscountPctApplied ?? 0}, ${m.requestId ?? null}
    FROM settings WHERE settings.key = 'USER_ID' AND settings.value <> ''`);
}

export interface TotalSavings {
  totalTokensSaved: number;
  totalCostSaved: number;
}

/**
 * Per row the customer's share when above 0, else the gap between the costs
 * with and without compression. The sum reads every row of the user anyway,
 * so a plain scan (`+user_id` keeps the planner off the owner index) beats
 * an index walk with a table lookup per row, and is never slower than that
 * walk's worst case.
 */
export async function loadTotalSavings(): Promise<TotalSavings> {
  const s = await scoped();
  if (!s) return { totalTokensSaved: 0, totalCostSaved: 0 };
  const rows = await s.db.select<{ tokens: number | null; cost: number | null }>(sql`SELECT
      COALESCE(SUM(tokens_saved), 0) AS tokens,
      COALESCE(SUM(CASE WHEN customer_savings > 0 THEN customer_savings
                        ELSE ABS(COALESCE(cost_with_orva, 0) - COALESCE(cost_without_orva, 0)) END), 0) AS cost
    FROM messages WHERE +user_id = ${s.userId}`);
  const r = rows[0];
  return { totalTokensSaved: Number(r?.tokens ?? 0), totalCostSaved: Number(r?.cost ?? 0) };
}

/** Prompt tokens after compression, summed over the user's answers. */
export async function loadTotalTokensUsed(): Promise<number> {
  const s = await scoped();
  if (!s) return 0;
  const rows = await s.db.select<{ total: number | null }>(
    sql`SELECT COALESCE(SUM(compressed_tokens), 0) AS total FROM messages
        WHERE user_id = ${s.userId} AND role = ${'assistant'}`,
  );
  return Number(rows[0]?.total ?? 0);
}

// ---- settings (not user-scoped) ------------------------------------------

/**
 * Keys that name secrets: every key a migration purges, and two more.
 * Secrets live in the credential store only, so `saveSetting` refuses
 * these before any statement runs.
 */
export const FORBIDDEN_SETTING_KEYS: ReadonlySet<string> = new Set([
  ...MIGRATION_PURGED_SECRET_KEYS,
  'ID_TOKEN',
  'CREDENTIAL_ENC_KEY',
]);

export async function loadSetting(key: string): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ value: unknown }>(sql`SELECT value FROM settings WHERE key = ${key}`);
  const v = rows[0]?.value;
  return v === undefined || v === null ? null : String(v);
}

/** Rejects for a secret key with a text naming it; never writes one. */
export async function saveSetting(key: string, value: string): Promise<void> {
  if (FORBIDDEN_SETTING_KEYS.has(key)) {
    throw new Error(
      `[persistence] Refusing to write secret '${key}' to SQLite. Use storeCredential() from src/lib/credentials instead.`,
    );
  }
  const db = await getDb();
  await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES (${key}, ${value})`);
}

// ---- knowledge documents, lab results, analytics events -------------------

export interface KnowledgeDocRow {
  id: string;
  filename: string;
  content: string;
  pinned: number;
  created_at: string;
  user_id: string;
}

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

export interface LabResultRow {
  id: string;
  test_type: string;
  run_at: string;
  result_json: string;
  user_id: string;
}

export async function loadLabResults(): Promise<LabResultRow[]> {
  const s = await scoped();
  if (!s) return [];
  return s.db.select<LabResultRow>(sql`SELECT id, test_type, run_at, result_json, user_id
      FROM lab_results WHERE user_id = ${s.userId} ORDER BY run_at DESC`);
}

export async function saveLabResult(r: { id: string; testType: string; runAt: string; resultJson: string }): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`INSERT INTO lab_results (id, test_type, run_at, result_json, user_id)
      VALUES (${r.id}, ${r.testType}, ${r.runAt}, ${r.resultJson}, ${s.userId})`);
}

export interface AnalyticsEvent {
  id: string;
  eventType: string;
  tokensSaved: number;
  costSaved: number;
  compressionRatio: number;
  model: string | null;
  ts: string;
}

export async function saveAnalyticsEvent(e: AnalyticsEvent): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`INSERT INTO analytics_events
      (id, event_type, tokens_saved, cost_saved, compression_ratio, model, ts, user_id)
      VALUES (${e.id}, ${e.eventType}, ${e.tokensSaved}, ${e.costSaved}, ${e.compressionRatio}, ${e.model ?? null},
              ${e.ts}, ${s.userId})`);
}

export interface AnalyticsEventRow {
  event_type: string;
  tokens_saved: number;
  cost_saved: number;
  compression_ratio: number;
  model: string | null;
  ts: string;
}

/** Events later than `days` × 24 h before now, oldest first. */
export async function getAnalyticsEvents(days = 30): Promise<AnalyticsEventRow[]> {
  const s = await scoped();
  if (!s) return [];
  const since = new Date(Date.now() - days * 86_400_000).toISOString();
  return s.db.select<AnalyticsEventRow>(sql`SELECT event_type, tokens_saved, cost_saved, compression_ratio, model, ts
      FROM analytics_events WHERE user_id = ${s.userId} AND ts > ${since} ORDER BY ts ASC`);
}

// ---- model cache (shared by every user of the machine) --------------------

export interface ModelRow {
  id: string;
  name: string;
  provider: string;
  provider_key: string;
  input_price_per_1k: number;
  output_price_per_1k: number;
  available: number;
  updated_at: string;
  user_id: string | null;
  categories: string | null;
}

export interface CachedModel {
  id: string;
  name: string;
  provider: string;
  providerKey: string;
  inputPricePer1k: number;
  outputPricePer1k: number;
  available: boolean;
}

export async function loadModels(): Promise<ModelRow[]> {
  const db = await getDb();
  return db.select<ModelRow>(sql`SELECT id, name, provider, provider_key, input_price_per_1k, output_price_per_1k,
      available, updated_at, user_id, categories FROM models ORDER BY provider, name`);
}

/** One timestamp for the batch; rows not in the list stay. */
export async function saveModels(models: readonly CachedModel[]): Promise<void> {
  const db = await getDb();
  const updatedAt = nowIso();
  for (const m of models) {
    await db.execute(sql`INSERT OR REPLACE INTO models
        (id, name, provider, provider_key, input_price_per_1k, output_price_per_1k, available, updated_at)
        VALUES (${m.id}, ${m.name}, ${m.provider}, ${m.providerKey}, ${m.inputPricePer1k}, ${m.outputPricePer1k},
                ${m.available === true ? 1 : 0}, ${updatedAt})`);
  }
}

export async function getModelsLastUpdated(): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ last: string | null }>(sql`SELECT MAX(updated_at) AS last FROM models`);
  return rows[0]?.last ?? null;
}

// ---- data wipe -----------------------------------------------------------

export interface WipeCounts {
  conversations: number;
  messages: number;
  knowledgeDocs: number;
  labResults: number;
  analyticsEvents: number;
  auditEvents: number;
}

export const NO_SIGNED_IN_USER_FOR_WIPE = 'Ingen innlogget bruker — logg inn før nullstilling';

const WIPE_COUNT_ORDER: ReadonlyArray<readonly [TableName, keyof WipeCounts]> = [
  ['conversations', 'conversations'],
  ['messages', 'messages'],
  ['knowledge_docs', 'knowledgeDocs'],
  ['lab_results', 'labResults'],
  ['analytics_events', 'analyticsEvents'],
  ['audit_log', 'auditEvents'],
];

/** Messages before their conversations (foreign key). */
const WIPE_DELETE_ORDER: readonly TableName[] = [
  'messages',
  'conversations',
  'knowledge_docs',
  'lab_results',
  'analytics_events',
  'audit_log',
];

/**
 * Deletes every row the signed-in user owns and answers how many there were.
 * No transaction: a failure stops where it is and fails the call.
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

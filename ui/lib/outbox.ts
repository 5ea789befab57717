// Writes that must reach the account server even when it or the network is
// away: kept as rows of the local `outbox` table and delivered in the
// background with the row's id as "Idempotency-Key", retried after 1, 5,
// 15, 60 and 240 minutes, and kept as dead after the sixth failure. A row
// belongs to the account that queued it: a pass delivers only the signed-in
// user's rows, and only with that account's own token; another account's
// rows wait for it. Both windows' pages drain the same table; the shared key
// makes a row that both deliver count once. Every delivery goes through the
// host's `http_request` (never the fetch fallback). Logs with the tag
// "[outbox]".
import { accountAddress, isAccountAddress } from './accountServer';
import { getAccessToken, getIdTokenClaims } from './authService';
import { invoke, type ApiRequest } from './host/commands';
import { isJsonObject } from './json';
import {
  allOutboxRows,
  countOutboxRows,
  deleteOutboxRow,
  deleteOutboxRowsOf,
  dueOutboxRows,
  getCurrentUserId,
  insertOutboxRow,
  recordOutboxFailure,
  type OutboxRow,
} from './repositories';

export const OUTBOX_MAX_ATTEMPTS = 6;
/** The wait after a failed queued attempt, by the number of attempts made before it. */
export const OUTBOX_RETRY_DELAYS_MS: readonly number[] = [1, 5, 15, 60, 240].map((m) => m * 60_000);
export const OUTBOX_DRAIN_INTERVAL_MS = 60_000;

/** What a caller hands in. */
export interface OutboxItem {
  /** An absolute "http(s)://" address, or a path on the account server ("/api/me/theme"). */
  endpoint: string;
  /** Sent as is. */
  method: string;
  /** Text as it is; another value as its JSON text; null or absent for none. */
  body?: unknown;
  headers?: Record<string, string>;
  kind: string;
  /** A write with the same kind and key replaces a queued one. */
  dedupeKey?: string;
}

/** A row as the page reads it back. */
export interface QueuedOutboxItem {
  id: string;
  endpoint: string;
  method: string;
  body: string | null;
  headers: Record<string, string>;
  createdAt: string;
  attempts: number;
  nextRetryAt: string;
  lastError: string | null;
  kind: string;
  dedupeKey: string | null;
}

/** Headers that carry a credential: never stored, the delivery adds the sign-in token itself. */
const SECRET_HEADERS: ReadonlySet<string> = new Set(['authorization', 'proxy-authorization', 'cookie', 'x-orva-key', 'x-api-key']);

type Outcome = 'success' | 'refused' | 'retry';

/** 2xx lands; a 4xx other than 401, 408, 425 and 429 is refused for good; everything else is worth another try. */
function outcomeOf(status: number): Outcome {
  if (status >= 200 && status <= 299) return 'success';
  if (status >= 400 && status <= 499 && ![401, 408, 425, 429].includes(status)) return 'refused';
  return 'retry';
}

const isoAt = (ms: number): string => new Date(ms).toISOString();
const failureText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

function bodyText(body: unknown): string | null {
  if (body === undefined || body === null) return null;
  return typeof body === 'string' ? body : JSON.stringify(body);
}

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** A random UUID; where the web view offers none, the time in base 36, "-" and eight random base-36 characters. */
function newOutboxId(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const tail = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => BASE36[b % 36]).join('');
  return `${Date.now().toString(36)}-${tail}`;
}

/** The request of a delivery: Accept, the item's headers, Content-Type, the token, the key. */
function deliveryRequest(
  url: string,
  method: string,
  body: string | null,
  ownHeaders: Record<string, string>,
  token: string | null,
  idempotencyKey: string | null,
): ApiRequest {
  const headers: Record<string, string> = { Accept: 'application/json', ...ownHeaders };
  if (body !== null && !('Content-Type' in headers) && !('content-type' in headers)) {
    headers['Content-Type'] = 'application/json';
  }
  if (token) headers.Authorization = `Bearer ${token}`;
  if (idempotencyKey !== null) headers['Idempotency-Key'] = idempotencyKey;
  return { url, method, headers, body };
}

/** The sign-in token goes to the account server only, never to another host an absolute endpoint may name. */
function tokenFor<T>(url: string, token: () => Promise<T>): Promise<T | null> {
  return isAccountAddress(url) ? token() : Promise.resolve(null);
}

/** The stored sign-in is not the account that queued the row: the row waits, unsent. */
const ANOTHER_ACCOUNT = Symbol('another account');

/** The last access token found to be the row owner's, so a pass reads the ID token once, not per row. */
let ownedToken: { token: string; owner: string } | null = null;

/**
 * The token a queued row of `owner` may carry: the access token when the
 * stored sign-in is `owner`'s, null when nobody is signed in, and
 * `ANOTHER_ACCOUNT` when the stored sign-in is someone else's (a sign-in in
 * progress, or an identity not yet settled). The subject is read after the
 * token: a sign-in stores its ID token before its access token, so a token
 * read here never belongs to a later sign-in than the subject. An access
 * token is one sign-in's alone, so once matched it needs no second look;
 * a mismatch is not remembered.
 */
async function ownersToken(owner: string): Promise<string | null | typeof ANOTHER_ACCOUNT> {
  const token = await getAccessToken();
  if (token === null) return null;
  if (ownedToken?.token === token && ownedToken.owner === owner) return token;
  if ((await getIdTokenClaims())?.sub !== owner) return ANOTHER_ACCOUNT;
  ownedToken = { token, owner };
  return token;
}

function withoutSecretHeaders(headers: Record<string, string>, kind: string): Record<string, string> {
  const kept: Record<string, string> = {};
  for (const [name, value] of Object.entries(headers)) {
    if (SECRET_HEADERS.has(name.toLowerCase())) {
      console.warn(`[outbox] enqueueOutbox: not storing the secret header ${name} of a ${kind} write`);
    } else {
      kept[name] = value;
    }
  }
  return kept;
}

/**
 * Queues a write of the signed-in user without sending it, replacing any of
 * the user's rows (pending or dead) of the same kind and key; the new row id.
 * Credential headers are dropped (with a warning naming each): the database
 * never holds a secret. With nobody signed in the write has no account to
 * go to and fails with "[outbox] nobody is signed in: the <kind> write is
 * not queued"; database errors reach the caller as well.
 */
export async function enqueueOutbox(item: OutboxItem): Promise<string> {
  const owner = await getCurrentUserId();
  if (!owner) throw new Error(`[outbox] nobody is signed in: the ${item.kind} write is not queued`);
  const headers = withoutSecretHeaders(item.headers ?? {}, item.kind);
  if (item.dedupeKey !== undefined) await deleteOutboxRowsOf(item.kind, item.dedupeKey);
  const id = newOutboxId();
  const now = isoAt(Date.now());
  await insertOutboxRow({
    id,
    endpoint: item.endpoint,
    method: item.method,
    body: bodyText(item.body),
    headers: JSON.stringify(headers),
    created_at: now,
    attempts: 0,
    next_retry_at: now,
    last_error: null,
    kind: item.kind,
    dedupe_key: item.dedupeKey ?? null,
    user_id: owner,
  });
  return id;
}

/**
 * Tries the write once at once (without an idempotency key): true when it
 * landed, and then the older queued writes of its kind and key go, so they
 * cannot land later and undo it. A final refusal is false and queues
 * nothing; a retryable status or a failed call queues it and is false.
 */
export async function sendOrEnqueue(item: OutboxItem): Promise<boolean> {
  let status: number;
  try {
    const url = accountAddress(item.endpoint);
    const token = await tokenFor(url, getAccessToken);
    const req = deliveryRequest(url, item.method, bodyText(item.body), item.headers ?? {}, token, null);
    status = (await invoke('http_request', { req })).status;
  } catch (e) {
    console.warn(`[outbox] ${item.kind}: direct attempt threw, falling back to queue:`, e);
    await enqueueOutbox(item);
    return false;
  }
  const outcome = outcomeOf(status);
  if (outcome === 'success') {
    if (item.dedupeKey !== undefined) await deleteOutboxRowsOf(item.kind, item.dedupeKey);
    return true;
  }
  if (outcome === 'refused') {
    console.warn(`[outbox] ${item.kind} ${item.method} answered ${status}: NOT enqueuing (non-retryable)`);
    return false;
  }
  await enqueueOutbox(item);
  return false;
}

/** The stored header map; throws when the text is not a JSON object of texts (NULL counts as none). */
function storedHeaders(text: string | null): Record<string, string> {
  if (text === null) return {};
  const parsed: unknown = JSON.parse(text);
  if (!isJsonObject(parsed) || !Object.values(parsed).every((v) => typeof v === 'string')) {
    throw new Error('the headers are not a JSON object of texts');
  }
  return parsed as Record<string, string>;
}

/** `waits`: the stored sign-in is not the row owner's, so nothing was sent and the attempt does not count. */
type DeliveryOutcome = 'ok' | 'gave-up' | 'retry' | 'waits';

async function deliver(row: OutboxRow, headers: Record<string, string>): Promise<DeliveryOutcome> {
  let error: string;
  let url = row.endpoint;
  try {
    url = accountAddress(row.endpoint);
    const token = await tokenFor(url, () => ownersToken(row.user_id));
    if (token === ANOTHER_ACCOUNT) return 'waits';
    const req = deliveryRequest(url, row.method, row.body, headers, token, row.id);
    const reply = await invoke('http_request', { req });
    const outcome = outcomeOf(reply.status);
    if (outcome !== 'retry') {
      await deleteOutboxRow(row.id);
      if (outcome === 'refused') {
        console.warn(`[outbox] ${row.kind} ${row.method} ${url} answered ${reply.status}, dropping (non-retryable)`);
      }
      return 'ok';
    }
    error = `HTTP ${reply.status}: ${reply.body.slice(0, 200)}`;
  } catch (e) {
    error = failureText(e);
  }
  const attempts = row.attempts + 1;
  if (attempts >= OUTBOX_MAX_ATTEMPTS) {
    await recordOutboxFailure(row.id, attempts, error, null);
    console.warn(`[outbox] ${row.kind}: gave up after ${attempts} attempts:`, error);
    return 'gave-up';
  }
  const wait = OUTBOX_RETRY_DELAYS_MS[row.attempts] ?? OUTBOX_RETRY_DELAYS_MS.at(-1)!;
  await recordOutboxFailure(row.id, attempts, error, isoAt(Date.now() + wait));
  return 'retry';
}

let draining = false;

/**
 * One pass over the signed-in user's due rows, oldest first, one after
 * another; other accounts' rows are not touched. A row that must wait ends
 * the pass (later rows wait for the next one, so a failing server costs one
 * request per pass), and so does a stored sign-in of another account; a row
 * whose stored headers are damaged is dropped with its log line. Returns at
 * once while a pass of this page runs. Database errors reach the caller,
 * and the flag is released.
 */
export async function drainOutbox(): Promise<void> {
  if (draining) return;
  draining = true;
  try {
    const owner = await getCurrentUserId();
    if (!owner) return;
    for (const row of await dueOutboxRows(owner, isoAt(Date.now()))) {
      let headers: Record<string, string>;
      try {
        headers = storedHeaders(row.headers);
      } catch (e) {
        console.warn(`[outbox] parseRow: corrupt headers for ${row.id}, dropping row:`, e);
        await deleteOutboxRow(row.id);
        continue;
      }
      const outcome = await deliver(row, headers);
      if (outcome === 'waits') {
        console.warn('[outbox] the stored sign-in is not the account that queued the writes; they wait');
        break;
      }
      if (outcome === 'retry') break;
    }
  } finally {
    draining = false;
  }
}

let workerTimer: ReturnType<typeof setInterval> | null = null;

function drainQuietly(): void {
  drainOutbox().catch((e: unknown) => console.warn('[outbox] drain failed:', e));
}

function drainWhenVisible(): void {
  if (document.visibilityState === 'visible') drainQuietly();
}

/**
 * Starts this page's worker once: a drain now, every minute, and whenever
 * the window gains focus or the document becomes visible. It lives as long
 * as the page.
 */
export function startOutboxWorker(): void {
  if (workerTimer !== null) return;
  workerTimer = setInterval(drainQuietly, OUTBOX_DRAIN_INTERVAL_MS);
  drainQuietly();
  window.addEventListener('focus', drainWhenVisible);
  document.addEventListener('visibilitychange', drainWhenVisible);
}

/** The signed-in user's rows with fewer than six attempts (0 when nobody is signed in). */
export async function countPendingOutbox(): Promise<number> {
  return (await countOutboxRows()).pending;
}

/** The signed-in user's rows given up on (six attempts or more); 0 when none. */
export async function countDeadOutbox(): Promise<number> {
  return (await countOutboxRows()).dead;
}

function headersOrNone(text: string | null): Record<string, string> {
  try {
    return storedHeaders(text);
  } catch {
    return {};
  }
}

/** The signed-in user's rows, pending and dead, oldest first, as queued items (damaged headers read as none). */
export async function listOutbox(): Promise<QueuedOutboxItem[]> {
  const rows = await allOutboxRows();
  return rows.map((r) => ({
    id: r.id,
    endpoint: r.endpoint,
    method: r.method,
    body: r.body,
    headers: headersOrNone(r.headers),
    createdAt: r.created_at,
    attempts: r.attempts,
    nextRetryAt: r.next_retry_at,
    lastError: r.last_error,
    kind: r.kind,
    dedupeKey: r.dedupe_key,
  }));
}

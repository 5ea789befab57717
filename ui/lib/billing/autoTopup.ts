// The automatic top-up switch on the account server: read it, and write it
// so that the change lands even when the server or the network is away (a
// failure worth retrying queues the same write in the outbox, where only the
// latest wish waits). Also the text a failed write shows. Logs with the tag
// "[autoTopup]".
import { accountRequest, pickBool, pickNumber, pickText } from '../accountServer';
import { getAccessToken } from '../authService';
import type { TranslationKey } from '../../i18n/translations';
import { isJsonObject, parseJsonOrUndefined } from '../json';
import { enqueueOutbox } from '../outbox';

export const AUTOTOPUP_PATH = '/api/me/autotopup';
/** The outbox kind of a queued write, also its de-duplication key. */
export const AUTOTOPUP_OUTBOX_KIND = 'autotopup';

export interface AutoTopupState {
  enabled: boolean;
  /** The balance (USD) below which a top-up starts; 0 when the server gives none. */
  triggerUsd: number;
  lastPurchaseUsd: number | null;
}

export interface SaveAutoTopupResult {
  ok: boolean;
  /** The answer's status; 0 when there was none. */
  status: number;
  /** The server's `error` text, or "no_token", or "network_queued". */
  error?: string;
  /** The server's `message` text. */
  message?: string;
}

/** The state of a reply body, each member in either spelling; null when the body is not a JSON object. */
export function readAutoTopupState(body: unknown): AutoTopupState | null {
  if (!isJsonObject(body)) return null;
  return {
    enabled: pickBool(body, 'enabled') ?? false,
    triggerUsd: pickNumber(body, 'triggerUsd') ?? 0,
    lastPurchaseUsd: pickNumber(body, 'lastPurchaseUsd') ?? null,
  };
}

/** The account's state; null without a sign-in, for any status outside 2xx (404 included) and for any failure. */
export async function fetchAutoTopup(): Promise<AutoTopupState | null> {
  try {
    const reply = await accountRequest(await getAccessToken(), AUTOTOPUP_PATH);
    if (reply === null || reply.status < 200 || reply.status > 299) return null;
    return readAutoTopupState(parseJsonOrUndefined(reply.body));
  } catch {
    return null;
  }
}

/** Worth another try later: a server error, a timeout or a rate limit. */
const retryable = (status: number): boolean => status >= 500 || status === 408 || status === 429;

async function queueForRetry(enabled: boolean): Promise<void> {
  try {
    await enqueueOutbox({
      endpoint: AUTOTOPUP_PATH,
      method: 'PUT',
      body: { enabled },
      kind: AUTOTOPUP_OUTBOX_KIND,
      dedupeKey: AUTOTOPUP_OUTBOX_KIND,
    });
  } catch (e) {
    // The failure itself is still answered; only the retry is lost.
    console.warn('[autoTopup] queueing the PUT failed:', e);
  }
}

/**
 * Switches automatic top-up on or off. Without a sign-in nothing is sent.
 * A failure worth retrying (5xx, 408, 429, or no answer at all) queues the
 * same write for the outbox worker, replacing an older queued one; other
 * refusals are only answered. Never rejects.
 */
export async function saveAutoTopup(enabled: boolean): Promise<SaveAutoTopupResult> {
  const token = await getAccessToken().catch(() => null);
  if (!token) return { ok: false, status: 0, error: 'no_token' };
  let reply;
  try {
    reply = await accountRequest(token, AUTOTOPUP_PATH, {
      method: 'PUT',
      body: JSON.stringify({ enabled }),
      headers: { 'Content-Type': 'application/json' },
    });
  } catch (e) {
    console.warn('[autoTopup] PUT threw, queueing for retry', e);
    await queueForRetry(enabled);
    return { ok: false, status: 0, error: 'network_queued' };
  }
  // accountRequest answers null only without a token, which was ruled out.
  if (reply === null) return { ok: false, status: 0, error: 'no_token' };
  const { status } = reply;
  if (status >= 200 && status <= 299) return { ok: true, status };
  const doc = parseJsonOrUndefined(reply.body);
  const error = pickText(doc, 'error');
  const message = pickText(doc, 'message');
  console.warn('[autoTopup] PUT failed', { status, error, message, body: reply.body });
  if (retryable(status)) await queueForRetry(enabled);
  return { ok: false, status, ...(error !== undefined && { error }), ...(message !== undefined && { message }) };
}

/**
 * What a failed write shows, by the first rule that applies: no stored
 * payment method; no sign-in or 401; a missing endpoint; no connection; the
 * server's own message; else the generic text with " (HTTP <status>)".
 */
export function autoTopupFailureText(result: SaveAutoTopupResult, t: (key: TranslationKey) => string): string {
  if (result.error === 'no_prior_purchase') return t('billing.autoTopup.errorNoPriorPurchase');
  if (result.error === 'no_token' || result.status === 401) return t('billing.autoTopup.errorAuth');
  if (result.status === 404) return t('billing.autoTopup.errorEndpointMissing');
  if (result.error === 'network' || result.status === 0) return t('billing.autoTopup.errorNetwork');
  if (result.message) return result.message;
  return `${t('billing.autoTopup.error')} (HTTP ${result.status})`;
}

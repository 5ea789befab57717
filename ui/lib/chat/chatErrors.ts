// Pure rules of a failed chat turn: reading the host's error payload, the
// proxy-key rejection marker, the retry delay of a rate limit, and the reply
// text of an error that no recovery handles.
import { isJsonObject, parseJsonOrUndefined } from '../json';
import { leadingInteger } from '../orvaHeaders';

export const DEFAULT_RETRY_AFTER_SECONDS = 60;
export const MAX_RETRY_AFTER_SECONDS = 3600;

/** A "chat-stream-error" payload read: an HTTP status (0 when none) or a stream failure's kind, and the error text. */
export interface ChatStreamErrorInfo {
  status: number;
  /** "stream_io" for a failed body read; null for the status form. */
  kind: string | null;
  text: string;
}

const textOf = (v: unknown): string => (typeof v === 'string' ? v : '');

/** {status, body} or {kind, detail} as the host emits them; anything else is status 0 with the payload as the text. */
export function parseChatStreamError(payload: string): ChatStreamErrorInfo {
  const data = parseJsonOrUndefined(payload);
  if (isJsonObject(data) && typeof data.status === 'number' && Number.isFinite(data.status)) {
    return { status: data.status, kind: null, text: textOf(data.body) };
  }
  if (isJsonObject(data) && typeof data.kind === 'string') {
    return { status: 0, kind: data.kind, text: textOf(data.detail) };
  }
  return { status: 0, kind: null, text: payload };
}

/** A 401 whose error text says the proxy key itself was rejected (not the sign-in). */
export function hasOrvaKeyRejectionMarker(text: string): boolean {
  return text.includes('invalid_orva_key') || text.toLowerCase().includes('invalid orva api key');
}

/** The whole seconds of a Retry-After value above 0, at most the maximum; undefined otherwise. */
function retryHeaderSeconds(value: unknown): number | undefined {
  if (typeof value !== 'string') return undefined;
  const seconds = leadingInteger(value);
  return seconds !== undefined && seconds > 0 ? Math.min(seconds, MAX_RETRY_AFTER_SECONDS) : undefined;
}

/**
 * The seconds to wait after a 429: from a reply's header map
 * ("retry-after", else "Retry-After", else "RETRY-AFTER"), or from a
 * "chat-stream-error" text (its `headers`, else its JSON `body`'s
 * `retry_after`, else `retryAfter`, rounded up). 60 when none is usable,
 * never more than 3,600.
 */
export function parseRetryAfterSeconds(value: unknown): number {
  if (value === undefined || value === null || value === '') return DEFAULT_RETRY_AFTER_SECONDS;
  if (typeof value === 'object') {
    const h = value as Record<string, unknown>;
    return retryHeaderSeconds(h['retry-after'] ?? h['Retry-After'] ?? h['RETRY-AFTER']) ?? DEFAULT_RETRY_AFTER_SECONDS;
  }
  if (typeof value !== 'string') return DEFAULT_RETRY_AFTER_SECONDS;
  const error = parseJsonOrUndefined(value);
  if (!isJsonObject(error)) return DEFAULT_RETRY_AFTER_SECONDS;
  if (isJsonObject(error.headers)) {
    const fromHeaders = retryHeaderSeconds(error.headers['retry-after'] ?? error.headers['Retry-After']);
    if (fromHeaders !== undefined) return fromHeaders;
  }
  if (typeof error.body === 'string') {
    const body = parseJsonOrUndefined(error.body);
    if (isJsonObject(body)) {
      const after = body.retry_after ?? body.retryAfter;
      if (typeof after === 'number' && Number.isFinite(after) && after > 0) {
        return Math.min(Math.ceil(after), MAX_RETRY_AFTER_SECONDS);
      }
    }
  }
  return DEFAULT_RETRY_AFTER_SECONDS;
}

/** The translated texts that `describeChatError` answers with. */
export type ChatErrorTextKey =
  | 'chat.routingTransientError'
  | 'chat.modelNotAllowed'
  | 'chat.modelNotFound'
  | 'chat.noApiKey'
  | 'chat.apiError';

export interface DescribeChatErrorOptions {
  isProxyMode: boolean;
  t: (key: ChatErrorTextKey) => string;
}

/**
 * The reply text of an error that no other rule handles; the markers are
 * matched without regard to case, in this order, and the fallback quotes the
 * error text as received.
 */
export function describeChatError(text: string, { isProxyMode, t }: DescribeChatErrorOptions): string {
  const lower = text.toLowerCase();
  const routing = lower.includes('no provider api key') || lower.includes('switch to credits');
  if (isProxyMode && lower.includes('auth_error') && routing) {
    return t('chat.routingTransientError');
  }
  if (
    lower.includes('forbidden_for_customer_type') ||
    lower.includes('not allowed for credit customers') ||
    lower.includes('not allowed for api customers')
  ) {
    return t('chat.modelNotAllowed');
  }
  if (lower.includes('not_found_error') && (lower.includes('model:') || lower.includes('"model"'))) {
    return t('chat.modelNotFound');
  }
  if (lower.includes('api key') || lower.includes('authorization')) return t('chat.noApiKey');
  return t('chat.apiError') + ': ' + text;
}

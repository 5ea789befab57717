// Overrides of the stylesheet's colour tokens that the account server may
// send. A token "orva-accent" is the root element's custom property
// "--color-orva-accent", which every utility of that colour reads. Each
// page keeps its own cache, revalidated with the entity tag; nothing is
// persisted, so every start begins with the stylesheet's values.
import { accountAddress } from './accountServer';
import { invoke, type HttpResult } from './host/commands';
import { isJsonObject } from './json';

/** "orva" and one to three groups of a hyphen and lower-case letters or digits. */
export const DESIGN_TOKEN_NAME = /^orva(-[a-z0-9]+){1,3}$/;

/** The part of the root element that receives the tokens. */
export interface TokenTarget {
  style: Pick<CSSStyleDeclaration, 'setProperty'>;
}

/**
 * Sets "--color-" + name for every entry with a well-formed name and a
 * non-empty text value; other entries are ignored, and tokens absent from
 * the map keep their value. Values go in unchecked: `setProperty` takes one
 * value for one property and cannot add declarations, and the browser
 * ignores an invalid colour where it is used.
 */
export function applyDesignTokens(
  tokens: Readonly<Record<string, unknown>>,
  target: TokenTarget = document.documentElement,
): void {
  for (const [name, value] of Object.entries(tokens)) {
    if (typeof value !== 'string' || value === '' || !DESIGN_TOKEN_NAME.test(name)) continue;
    target.style.setProperty(`--color-${name}`, value);
  }
}

export const DESIGN_TOKENS_TTL_MS = 900_000;
/** Focus checks closer together than this do nothing. */
export const DESIGN_TOKENS_FOCUS_THROTTLE_MS = 300_000;

export interface DesignTokenSet {
  tokens: Record<string, unknown>;
  etag: string | null;
  fetchedAtMs: number;
}

// This page's last good set, and its last focus check.
let designTokensCache: DesignTokenSet | null = null;
let lastDesignTokensCheckAt = 0;

/** The overrides of this application on the account server. */
export function getDesignTokensUrl(): string {
  return accountAddress('/api/design-tokens?app=ovd');
}

/**
 * The server's token set; the cached set (or null) on any failure, which is
 * logged with its "[designTokens]" text. A 304 refreshes the cache's age; a
 * 404 (no tokens for this application) is silent. Never throws.
 */
export async function fetchDesignTokens(): Promise<DesignTokenSet | null> {
  const cache = designTokensCache;
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (cache?.etag) headers['If-None-Match'] = cache.etag;
  let reply: HttpResult;
  try {
    reply = await invoke('http_request', { req: { url: getDesignTokensUrl(), method: 'GET', headers, body: null } });
  } catch (e) {
    console.warn('[designTokens] fetch error:', e);
    return cache;
  }
  if (reply.status === 304 && cache) return { ...cache, fetchedAtMs: Date.now() };
  if (reply.status === 404) return cache;
  if (reply.status !== 200) {
    console.warn(`[designTokens] /api/design-tokens returned ${reply.status}`);
    return cache;
  }
  let tokens: unknown;
  try {
    const body: unknown = JSON.parse(reply.body);
    tokens = isJsonObject(body) && isJsonObject(body.tokens) ? body.tokens : body;
    if (!isJsonObject(tokens)) throw new Error('the answer is not an object');
  } catch (e) {
    console.warn('[designTokens] parse error:', e);
    return cache;
  }
  return { tokens, etag: reply.headers.etag ?? reply.headers.ETag ?? null, fetchedAtMs: Date.now() };
}

/** Fetches, and applies the set that results (the cached one after a failure or a 304). */
export async function bootstrapDesignTokens(): Promise<void> {
  const set = await fetchDesignTokens();
  if (!set) return;
  designTokensCache = set;
  applyDesignTokens(set.tokens);
}

/**
 * At window focus, at most every 5 minutes, fetches again once the cached
 * set is older than its 15 minutes. Returns the function that removes it.
 */
export function installDesignTokensFocusSync(target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): () => void {
  const onFocus = () => {
    const now = Date.now();
    if (now - lastDesignTokensCheckAt < DESIGN_TOKENS_FOCUS_THROTTLE_MS) return;
    lastDesignTokensCheckAt = now;
    if (designTokensCache && now - designTokensCache.fetchedAtMs < DESIGN_TOKENS_TTL_MS) return;
    void bootstrapDesignTokens();
  };
  target.addEventListener('focus', onFocus);
  return () => target.removeEventListener('focus', onFocus);
}

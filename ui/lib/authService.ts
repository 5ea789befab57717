// The sign-in to OrvaCo's account server (OpenID Connect, authorization
// code with PKCE S256) and its lifecycle: the tokens in the credential
// store, their renewal, and a valid access token for every caller of the
// account server. Tokens never appear in a log line or an error text:
// messages carry statuses, the server's error members and at most the first
// 200 or 300 characters of an error reply.
import { getAuthBaseUrl } from './accountServer';
import { deleteCredential, getCredential, getCredentialOrEmpty, storeCredential } from './credentials';
import { invoke, type HttpResult } from './host/commands';
import { isJsonObject, parseJsonOrUndefined } from './json';
import { persistSecret } from './secrets';
import { settingsPort } from './settingsPort';
import { withinTimeLimit } from './timeLimit';

export const OIDC_CLIENT_ID = 'ovd-desktop';
export const OIDC_REDIRECT_URI = 'http://localhost:19847/callback';
export const OIDC_SCOPES = 'openid profile email roles customer_info offline_access';
/** Web storage: the access token's expiry, milliseconds since the epoch as decimal text. */
export const EXPIRES_AT_KEY = 'ovd_auth_expires_at';
export const SILENT_RENEW_INTERVAL_MS = 60_000;
/** A renewal tick refreshes when the token expires within this. */
export const SILENT_RENEW_MARGIN_MS = 120_000;
/** `getAccessToken` refreshes when the token expires within this. */
export const ACCESS_TOKEN_REFRESH_MARGIN_MS = 60_000;
/** Also the number of consecutive failed renewals after which renewal stops. */
export const RENEW_BACKOFF_MAX_EXPONENT = 5;
/** The token endpoint's limit, for the code exchange and the refresh alike. */
export const TOKEN_ENDPOINT_TIMEOUT_MS = 30_000;
/** How long a logout waits for the revocation of its refresh token; the local sign-out is done before. */
export const REVOCATION_TIMEOUT_MS = 5_000;
/**
 * How long a refresh rejected with 400 or 401 waits for another window's
 * renewal to show in the credential store before it signs the user out.
 * Two windows that refresh at once send the same refresh token; the server
 * accepts one and, rotating, rejects the other, whose answer can arrive
 * before the accepted window has stored its new set.
 */
export const ROTATION_GRACE_MS = 2_000;

const TOKEN_ENTRIES = ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN'] as const;
/** How long `login` waits for the browser to come back to the loopback listener. */
const CALLBACK_TIMEOUT_SECS = 300;

/** The token endpoint's reply; other members are ignored. */
export interface TokenSet {
  access_token: string;
  /** Seconds. */
  expires_in: number;
  refresh_token?: string;
  id_token?: string;
}

function webStorage(): Storage {
  return globalThis.localStorage;
}

/** A form body, members in the given order, spaces as "+". */
function formBody(members: [string, string][]): string {
  return new URLSearchParams(members).toString();
}

/** POST of a form to an endpoint of the authority ("connect/token", "connect/revocation") through the host. */
function postToAuthority(path: string, members: [string, string][]): Promise<HttpResult> {
  return invoke('http_request', {
    req: {
      url: `${getAuthBaseUrl()}${path}`,
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded', Accept: 'application/json' },
      body: formBody(members),
    },
  });
}

function postToTokenEndpoint(members: [string, string][]): Promise<HttpResult> {
  return postToAuthority('connect/token', members);
}

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

/** A host command's rejection (its one error text) as an Error with that text unchanged. */
const asError = (e: unknown): Error => (e instanceof Error ? e : new Error(String(e)));

function base64url(bytes: Uint8Array): string {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function randomHex(byteCount: number): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(byteCount)), (b) => b.toString(16).padStart(2, '0')).join('');
}

export interface PkcePair {
  /** 32 random bytes in base64url without padding: 43 characters. */
  verifier: string;
  /** base64url (no padding) of the SHA-256 of the verifier's ASCII bytes. */
  challenge: string;
}

export async function makePkcePair(): Promise<PkcePair> {
  const verifier = base64url(crypto.getRandomValues(new Uint8Array(32)));
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return { verifier, challenge: base64url(new Uint8Array(digest)) };
}

/** The authorize address: the authority, "connect/authorize?" and the query in its fixed order. */
export function authorizationAddress(state: string, nonce: string, challenge: string): string {
  const query = new URLSearchParams([
    ['client_id', OIDC_CLIENT_ID],
    ['redirect_uri', OIDC_REDIRECT_URI],
    ['response_type', 'code'],
    ['scope', OIDC_SCOPES],
    ['state', state],
    ['nonce', nonce],
    ['code_challenge', challenge],
    ['code_challenge_method', 'S256'],
  ]);
  return `${getAuthBaseUrl()}connect/authorize?${query.toString()}`;
}

/**
 * The authorization code of the loopback callback address, checked in this
 * order: an `error` parameter, a missing `code`, a missing `state`, a
 * `state` other than the one sent.
 */
export function codeFromCallback(callbackUrl: string, expectedState: string): string {
  const params = new URL(callbackUrl).searchParams;
  const error = params.get('error');
  if (error) {
    const description = params.get('error_description');
    throw new Error(`OIDC authorization error: ${error}${description ? ` — ${description}` : ''}`);
  }
  const code = params.get('code');
  if (!code) throw new Error('OIDC callback missing "code" parameter');
  const state = params.get('state');
  if (!state) throw new Error('OIDC callback missing "state" parameter');
  if (state !== expectedState) throw new Error('OIDC state mismatch — possible CSRF, aborting');
  return code;
}

/** The code for a token set through the host, raced against 30 s (the request itself goes on). */
export async function exchangeAuthorizationCode(code: string, verifier: string): Promise<TokenSet> {
  let reply: HttpResult;
  try {
    reply = await withinTimeLimit(
      postToTokenEndpoint([
        ['grant_type', 'authorization_code'],
        ['code', code],
        ['redirect_uri', OIDC_REDIRECT_URI],
        ['client_id', OIDC_CLIENT_ID],
        ['code_verifier', verifier],
      ]),
      TOKEN_ENDPOINT_TIMEOUT_MS,
      'Token endpoint timed out after 30s',
    );
  } catch (e) {
    throw asError(e);
  }
  return parseTokenResponse(reply, 'authorization_code');
}

/**
 * The whole browser sign-in: PKCE pair, state and nonce (in memory for this
 * call only), the browser on the authorize address, the loopback callback
 * (300 s), its checks, the code exchange, the ID token's nonce, and only
 * then the tokens stored. Fails with an Error; a sign-in that fails leaves
 * no tokens behind, also when storing them fails part-way.
 */
export async function login(): Promise<void> {
  const { verifier, challenge } = await makePkcePair();
  const state = randomHex(32);
  const nonce = randomHex(32);
  let callbackUrl: string;
  try {
    await invoke('oidc_open_browser', { url: authorizationAddress(state, nonce, challenge) });
    ({ url: callbackUrl } = await invoke('oidc_await_callback', { timeoutSecs: CALLBACK_TIMEOUT_SECS, expectedState: state }));
  } catch (e) {
    throw asError(e);
  }
  const code = codeFromCallback(callbackUrl, state);
  const set = await exchangeAuthorizationCode(code, verifier);
  // The ID token comes straight from the token endpoint over the host's TLS
  // connection; its nonce proves it answers this sign-in. Its signature is
  // not checked.
  if (set.id_token !== undefined && decodeJwtPayload(set.id_token)?.nonce !== nonce) {
    throw new Error('OIDC nonce mismatch — possible id_token replay, aborting');
  }
  try {
    await persistTokens(set);
  } catch (e) {
    await clearTokens();
    throw asError(e);
  }
}

/**
 * The payload of a JWT as an object, or null (not three parts, not base64url,
 * not a JSON object). Nothing is verified: the claims serve display and the
 * account identity only.
 */
export function decodeJwtPayload(jwt: string): Record<string, unknown> | null {
  const parts = jwt.split('.');
  if (parts.length !== 3) return null;
  try {
    let b64 = parts[1]!.replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4 !== 0) b64 += '=';
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const payload = parseJsonOrUndefined(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    return isJsonObject(payload) ? payload : null;
  } catch {
    return null;
  }
}

/** The stored ID token's claims, unverified; null when there is none or it does not decode. */
export async function getIdTokenClaims(): Promise<Record<string, unknown> | null> {
  try {
    const idToken = await getCredential('ID_TOKEN');
    if (!idToken) return null;
    const claims = decodeJwtPayload(idToken);
    if (!claims) throw new Error('not a JWT with a JSON payload');
    return claims;
  } catch (e) {
    console.warn('[auth] Failed to parse id_token:', e);
    return null;
  }
}

/**
 * The token set of a token-endpoint reply, or an Error naming what is wrong:
 * a status other than 200 ("Token exchange failed (<grant>): " and the
 * server's error and description, or the status and the body's first 200
 * characters when the body has no error member), a body that is not JSON,
 * or one without `access_token` or a numeric `expires_in`.
 */
export function parseTokenResponse(reply: HttpResult, grant: string): TokenSet {
  const head = reply.body.slice(0, 200);
  if (reply.status !== 200) {
    let detail = `Token endpoint returned ${reply.status}: ${head}`;
    try {
      const parsed: unknown = JSON.parse(reply.body);
      if (isJsonObject(parsed) && typeof parsed.error === 'string') {
        const description = parsed.error_description;
        detail = parsed.error + (typeof description === 'string' && description !== '' ? ` — ${description}` : '');
      }
    } catch {
      // Not JSON: the status and the body's start say it.
    }
    throw new Error(`Token exchange failed (${grant}): ${detail}`);
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(reply.body);
  } catch (e) {
    throw new Error(`Token endpoint returned non-JSON body: ${errorText(e)}; body=${head}`);
  }
  const o = isJsonObject(parsed) ? parsed : {};
  if (typeof o.access_token !== 'string' || o.access_token === '' || typeof o.expires_in !== 'number' || !Number.isFinite(o.expires_in)) {
    throw new Error('Token response missing access_token or expires_in');
  }
  const set: TokenSet = { access_token: o.access_token, expires_in: o.expires_in };
  if (typeof o.refresh_token === 'string' && o.refresh_token !== '') set.refresh_token = o.refresh_token;
  if (typeof o.id_token === 'string' && o.id_token !== '') set.id_token = o.id_token;
  return set;
}

/**
 * Stores a token set: the ID token when one came, the access token, the
 * refresh token when one came (else the stored one stays), and the expiry.
 * The ID token goes first, so whoever reads the access token and then the
 * ID token never pairs a new sign-in's token with the previous subject
 * (the outbox relies on it). A failed store fails the call at that step. A
 * refresh token that does not read back raises `sessionWarning`; otherwise
 * the warning is cleared.
 */
export async function persistTokens(set: TokenSet): Promise<void> {
  if (set.id_token) await storeCredential('ID_TOKEN', set.id_token);
  await storeCredential('AUTH_TOKEN', set.access_token);
  const accessBack = await getCredentialOrEmpty('AUTH_TOKEN');
  console.debug(`[auth] persistTokens: AUTH_TOKEN stored=${accessBack === set.access_token}`);
  let warned = false;
  if (set.refresh_token) {
    await storeCredential('REFRESH_TOKEN', set.refresh_token);
    if (!(await getCredentialOrEmpty('REFRESH_TOKEN'))) {
      console.warn(
        '[auth] persistTokens: REFRESH_TOKEN write verification failed — next silent renew will likely force re-auth',
      );
      settingsPort().getState().setSessionWarning(true);
      warned = true;
    }
  }
  webStorage().setItem(EXPIRES_AT_KEY, String(Date.now() + set.expires_in * 1000));
  console.debug(`[auth] persistTokens: expires_in=${set.expires_in}s`);
  if (!warned) settingsPort().getState().setSessionWarning(false);
}

/**
 * Signs out locally: the three tokens (each tried on its own), the expiry,
 * the connected flag and the proxy key with its credential entry. Never fails.
 */
export async function clearTokens(): Promise<void> {
  for (const entry of TOKEN_ENTRIES) {
    try {
      await deleteCredential(entry);
    } catch (e) {
      console.warn(`[auth] delete ${entry} failed:`, e);
    }
  }
  webStorage().removeItem(EXPIRES_AT_KEY);
  try {
    const state = settingsPort().getState();
    state.setConnectedToOrvaco(false);
    state.setOrvaApiKey('');
    await persistSecret('ORVA_API_KEY', '');
  } catch (e) {
    console.warn('[auth] clear store state failed:', e);
  }
}

/** The sign-in view says why the user is there: a refresh the server refused signed them out. */
function sayTheSessionEnded(): void {
  try {
    settingsPort().getState().setSessionEnded(true);
  } catch (e) {
    console.warn('[auth] surface sessionEnded failed:', e);
  }
}

/**
 * Raises `sessionWarning` when the access token has expired (at
 * `expiresAt`) and the sign-in is still stored: requests go on without a
 * usable token, and the frame says so. A refused refresh, which signs the
 * user out, raises nothing.
 */
async function warnWhenExpired(expiresAt: number): Promise<void> {
  if (Date.now() < expiresAt || !(await isAuthenticated())) return;
  console.warn('[auth] the access token has expired and cannot be renewed — raising the session warning');
  try {
    settingsPort().getState().setSessionWarning(true);
  } catch (e) {
    console.error('[auth] surface sessionWarning failed:', e);
  }
}

let refreshInFlight: Promise<void> | null = null;

/**
 * One refresh-token grant; concurrent callers of this page (the renewal
 * tick, `getAccessToken`, the chat's 401 recovery) share the request in
 * flight. Fails with an Error:
 * - "No refresh token available — login required";
 * - "Refresh request failed: " and the command's text, or
 *   "Token endpoint timed out after 30s" when the server does not answer in
 *   30 s (tokens kept);
 * - "Refresh rejected (<status>): " and the body's first 300 characters.
 *   Only 400 and 401 say the refresh token is no good, and only when the
 *   stored tokens are still those this refresh started from, after
 *   `ROTATION_GRACE_MS`, do they sign the user out; a 429 or 5xx keeps the
 *   tokens.
 * A rejection after another window rotated the tokens counts as done: that
 * window's new set is kept and used.
 */
export function refreshTokens(): Promise<void> {
  refreshInFlight ??= runRefresh().finally(() => {
    refreshInFlight = null;
  });
  return refreshInFlight;
}

async function runRefresh(): Promise<void> {
  const sent = await getCredential('REFRESH_TOKEN');
  if (!sent) throw new Error('No refresh token available — login required');
  const accessBefore = await getCredentialOrEmpty('AUTH_TOKEN');
  let reply: HttpResult;
  try {
    reply = await withinTimeLimit(
      postToTokenEndpoint([
        ['grant_type', 'refresh_token'],
        ['refresh_token', sent],
        ['client_id', OIDC_CLIENT_ID],
      ]),
      TOKEN_ENDPOINT_TIMEOUT_MS,
      'Token endpoint timed out after 30s',
    );
  } catch (e) {
    throw new Error(`Refresh request failed: ${errorText(e)}`);
  }
  if (reply.status !== 200) {
    if (reply.status === 400 || reply.status === 401) {
      if (!(await renewedElsewhere(sent, accessBefore))) {
        await new Promise((resolve) => setTimeout(resolve, ROTATION_GRACE_MS));
      }
      if (await renewedElsewhere(sent, accessBefore)) {
        console.debug('[auth] refresh rejected after another window renewed the sign-in; keeping its tokens');
        return;
      }
      await clearTokens();
      sayTheSessionEnded();
    }
    throw new Error(`Refresh rejected (${reply.status}): ${reply.body.slice(0, 300)}`);
  }
  await persistTokens(parseTokenResponse(reply, 'refresh_token'));
}

/**
 * Whether another window has renewed the sign-in since this refresh read
 * `sent` (rotation makes that token void): it writes the access token
 * first, so a change of either means the stored set is that window's.
 */
async function renewedElsewhere(sent: string, accessBefore: string): Promise<boolean> {
  const refreshNow = await getCredentialOrEmpty('REFRESH_TOKEN');
  const accessNow = await getCredentialOrEmpty('AUTH_TOKEN');
  return refreshNow !== sent || (accessNow !== '' && accessNow !== accessBefore);
}

/** The stored access token, refreshed once (the old one kept) when its expiry is unknown. */
async function refreshWithoutExpiry(token: string): Promise<string | null> {
  try {
    await refreshTokens();
    return await getCredential('AUTH_TOKEN');
  } catch (e) {
    console.warn('[auth] getAccessToken: refresh failed, returning stored token as-is:', e);
    return token;
  }
}

/**
 * A usable access token, or null (callers treat null as signed out). A token
 * that expires within a minute is refreshed first. Never fails.
 */
export async function getAccessToken(): Promise<string | null> {
  try {
    const token = await getCredential('AUTH_TOKEN');
    if (!token) {
      console.warn('[auth] getAccessToken: AUTH_TOKEN not found in keychain');
      return null;
    }
    const stored = webStorage().getItem(EXPIRES_AT_KEY);
    if (stored === null) {
      console.warn('[auth] getAccessToken: no EXPIRES_AT, attempting one-shot refresh');
      return await refreshWithoutExpiry(token);
    }
    const expiresAt = Number.parseInt(stored, 10);
    if (Number.isNaN(expiresAt)) {
      console.warn('[auth] getAccessToken: EXPIRES_AT is NaN, attempting one-shot refresh');
      return await refreshWithoutExpiry(token);
    }
    if (Date.now() >= expiresAt - ACCESS_TOKEN_REFRESH_MARGIN_MS) {
      console.debug('[auth] getAccessToken: token near expiry, refreshing...');
      try {
        await refreshTokens();
        return await getCredential('AUTH_TOKEN');
      } catch (e) {
        console.error('[auth] on-demand refresh failed:', e);
        await warnWhenExpired(expiresAt);
        return null;
      }
    }
    return token;
  } catch (e) {
    console.warn('[auth] getAccessToken: the credential store could not be read:', e);
    return null;
  }
}

/** Whether an `AUTH_TOKEN` exists. */
export async function isAuthenticated(): Promise<boolean> {
  return (await getCredentialOrEmpty('AUTH_TOKEN')) !== '';
}

let silentRenewTimer: ReturnType<typeof setInterval> | null = null;
/** Consecutive failed renewals of this page. */
let renewFailureCount = 0;

/** Starts renewing every minute (resetting the failure count); a no-op when it runs already. */
export function startSilentRenewTimer(): void {
  if (silentRenewTimer !== null) return;
  renewFailureCount = 0;
  silentRenewTimer = setInterval(() => void renewTick(), SILENT_RENEW_INTERVAL_MS);
}

export function stopSilentRenewTimer(): void {
  if (silentRenewTimer === null) return;
  clearInterval(silentRenewTimer);
  silentRenewTimer = null;
}

/**
 * One renewal tick. Without a refresh token (a provider may issue none)
 * there is nothing to renew: the tick waits for the expiry, then raises
 * `sessionWarning` and stops renewal. After K consecutive failures a tick
 * is skipped with probability 1 − 1/2^min(K, 5); a failure once the token
 * has expired raises `sessionWarning`, and the fifth failure stops renewal
 * and raises it (the tokens stay, and callers go on refreshing on demand).
 */
async function renewTick(): Promise<void> {
  const stored = webStorage().getItem(EXPIRES_AT_KEY);
  const expiresAt = stored === null ? Number.NaN : Number.parseInt(stored, 10);
  if (Number.isNaN(expiresAt)) return;
  const k = renewFailureCount;
  if (k > 0 && Math.random() < 1 - 1 / 2 ** Math.min(k, RENEW_BACKOFF_MAX_EXPONENT)) return;
  if (Date.now() < expiresAt - SILENT_RENEW_MARGIN_MS) return;
  if (!(await getCredentialOrEmpty('REFRESH_TOKEN'))) {
    if (Date.now() < expiresAt) return;
    stopSilentRenewTimer();
    await warnWhenExpired(expiresAt);
    return;
  }
  try {
    await refreshTokens();
    console.debug('[auth] silent renew OK');
    renewFailureCount = 0;
  } catch (e) {
    renewFailureCount += 1;
    console.error(`[auth] silent renew failed (attempt ${renewFailureCount}):`, e);
    await warnWhenExpired(expiresAt);
    if (renewFailureCount >= RENEW_BACKOFF_MAX_EXPONENT) {
      console.error('[auth] silent renew giving up — user must re-authenticate');
      stopSilentRenewTimer();
      try {
        settingsPort().getState().setSessionWarning(true);
      } catch (raiseFailure) {
        console.error('[auth] surface sessionWarning failed:', raiseFailure);
      }
    }
  }
}

/**
 * Stops renewal, signs out locally, then asks the authority to revoke the
 * refresh token (RFC 7009: "connect/revocation" with `token`,
 * `token_type_hint` "refresh_token" and `client_id`), so it cannot be used
 * again. The revocation is best effort: its failure, a missing endpoint or
 * no answer within 5 s is logged, and the logout is done all the same.
 * Never fails.
 */
export async function logout(): Promise<void> {
  stopSilentRenewTimer();
  const refreshToken = await getCredentialOrEmpty('REFRESH_TOKEN');
  await clearTokens();
  if (refreshToken) await revokeRefreshToken(refreshToken);
}

async function revokeRefreshToken(token: string): Promise<void> {
  try {
    const reply = await withinTimeLimit(
      postToAuthority('connect/revocation', [
        ['token', token],
        ['token_type_hint', 'refresh_token'],
        ['client_id', OIDC_CLIENT_ID],
      ]),
      REVOCATION_TIMEOUT_MS,
      'Revocation timed out after 5s',
    );
    if (reply.status !== 200) {
      console.warn(`[auth] revocation answered ${reply.status}: ${reply.body.slice(0, 200)}; signed out locally only`);
    }
  } catch (e) {
    console.warn(`[auth] revocation failed; signed out locally only: ${errorText(e)}`);
  }
}

/**
 * signed-out: no access token; renewing: a refresh of this page is in
 * flight; session-lost: the sign-in can no longer be renewed
 * (`sessionWarning`), though the tokens stay and requests go on; else signed-in.
 */
export type SignInState = 'signed-out' | 'signed-in' | 'renewing' | 'session-lost';

export async function signInState(): Promise<SignInState> {
  if (!(await isAuthenticated())) return 'signed-out';
  if (refreshInFlight) return 'renewing';
  return settingsPort().getState().sessionWarning ? 'session-lost' : 'signed-in';
}

// OrvaCo's account server as every caller meets it: one origin (the base of
// every "/api/" path, the sign-in authority and the outbox's address), the
// authorised request, and tolerant reading of its replies. Callers never let
// a failure of the server reach a view: they yield null, a cached copy or
// their defaults.
import { buildConfig } from '../buildConfig';
import { isJsonObject } from './json';
import { invoke, type HttpResult } from './host/commands';
import { settingsPort } from './settingsPort';

/** "scheme://host[:port]" of an absolute address with a host, else null. */
function originOf(address: string): string | null {
  try {
    const u = new URL(address);
    return u.host ? `${u.protocol}//${u.host}` : null;
  } catch {
    return null;
  }
}

/**
 * The account server's origin for a sign-in address, without a trailing "/":
 * an empty address means the default sign-in address, and one that does not
 * parse the account site's origin (both build configuration).
 */
export function accountOrigin(authUrl: string): string {
  return originOf(authUrl || buildConfig.OVD_DEFAULT_SIGNIN_URL) ?? buildConfig.OVD_SITE_ORIGIN;
}

/** The origin of the settings store's `authUrl`: the base of every account-server path. */
export function getApiOrigin(): string {
  return accountOrigin(settingsPort().getState().authUrl);
}

/** OrvaCo's web site is served from the account server's origin. */
export const getSiteOrigin = getApiOrigin;

/** The sign-in authority: the origin followed by "/" ("connect/authorize" and "connect/token" go after it). */
export function getAuthBaseUrl(): string {
  return `${getApiOrigin()}/`;
}

const ABSOLUTE_HTTP = /^https?:\/\//i;

/** An absolute "http(s)://" address unchanged; a path joined to the origin with exactly one "/" between. */
export function accountAddress(endpoint: string): string {
  if (ABSOLUTE_HTTP.test(endpoint)) return endpoint;
  return getApiOrigin() + (endpoint.startsWith('/') ? endpoint : `/${endpoint}`);
}

/** True when the address is on the account server's origin: the only place the sign-in token may go. */
export function isAccountAddress(address: string): boolean {
  return originOf(address) === getApiOrigin();
}

/** The two headers of every authorised call. */
export function bearerHeaders(token: string): Record<string, string> {
  return { Authorization: `Bearer ${token}`, Accept: 'application/json' };
}

export interface AccountRequestOptions {
  method?: string;
  /** Sent as given; null or absent sends none. */
  body?: string | null;
  /** Added after the two authorisation headers. */
  headers?: Record<string, string>;
}

/**
 * One call of the account server with the sign-in token, through the host's
 * `http_request`. No token, no request: null, and nothing is sent. A failure
 * of the command rejects with its text; every status resolves.
 */
export async function accountRequest(
  token: string | null,
  path: string,
  options: AccountRequestOptions = {},
): Promise<HttpResult | null> {
  if (!token) return null;
  return invoke('http_request', {
    req: {
      url: accountAddress(path),
      method: options.method ?? 'GET',
      headers: { ...bearerHeaders(token), ...options.headers },
      body: options.body ?? null,
    },
  });
}

/** The spellings the server may give a member, camelCase first: "agentId", "agent_id", "AgentId". */
export function memberSpellings(camelName: string): string[] {
  const snake = camelName.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
  const pascal = camelName.charAt(0).toUpperCase() + camelName.slice(1);
  return [...new Set([camelName, snake, pascal])];
}

function pick<T>(record: unknown, camelName: string, accept: (v: unknown) => v is T): T | undefined {
  if (!isJsonObject(record)) return undefined;
  for (const name of memberSpellings(camelName)) {
    const v = record[name];
    if (accept(v)) return v;
  }
  return undefined;
}

/** The first spelling holding a finite number (that `accept` takes, when given). */
export function pickNumber(record: unknown, camelName: string, accept: (n: number) => boolean = () => true) {
  return pick(record, camelName, (v): v is number => typeof v === 'number' && Number.isFinite(v) && accept(v));
}

/** The first spelling holding text (that `accept` takes, when given). */
export function pickText(record: unknown, camelName: string, accept: (s: string) => boolean = () => true) {
  return pick(record, camelName, (v): v is string => typeof v === 'string' && accept(v));
}

/** The first spelling holding non-empty text. */
export function pickNonEmptyText(record: unknown, camelName: string): string | undefined {
  return pickText(record, camelName, (s) => s !== '');
}

/** The value of the first spelling present, whatever it holds. */
export function pickMember(record: unknown, camelName: string): unknown {
  return pick(record, camelName, (v): v is unknown => v !== undefined);
}

/** The first spelling holding a JSON object. */
export function pickObject(record: unknown, camelName: string): Record<string, unknown> | undefined {
  return pick(record, camelName, isJsonObject);
}

/** The first spelling holding a boolean. */
export function pickBool(record: unknown, camelName: string): boolean | undefined {
  return pick(record, camelName, (v): v is boolean => typeof v === 'boolean');
}

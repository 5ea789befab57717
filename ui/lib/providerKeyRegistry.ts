// The copy of the user's own provider keys on OrvaCo's account server,
// which lets the server know which providers the user pays directly, test a
// key and report its balance. The server keeps and returns only a masked
// prefix, never the key. No operation fails its caller: a missing token, a
// status outside 2xx, a body that is not JSON or any failure gives null
// (false for a delete).
import { accountRequest, pickBool, pickMember, pickNumber, pickText } from './accountServer';
import { getAccessToken } from './authService';
import type { HttpResult } from './host/commands';
import { isJsonObject, parseJsonOrUndefined } from './json';

export interface RemoteProviderKey {
  provider: string;
  keyPrefix: string;
  active: boolean;
  lastTestedAt: string | null;
  lastTestStatus: string | null;
  balanceUsd: number | null;
  balanceCheckedAt: string | null;
  balanceStatus: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface ProviderKeyTestResult {
  ok: boolean;
  status: number;
  message: string;
  /** ISO time. */
  testedAt: string;
}

const REGISTRY_PATH = '/api/me/provider-keys';
const BODY_METHODS: ReadonlySet<string> = new Set(['POST', 'PUT', 'PATCH']);

const providerPath = (provider: string) => `${REGISTRY_PATH}/${encodeURIComponent(provider)}`;
const is2xx = (status: number) => status >= 200 && status <= 299;

/**
 * One registry call with the sign-in token: a given body as its JSON text,
 * else {} for POST, PUT and PATCH and none for the rest; Content-Type
 * "application/json" whenever a body goes. Null, and nothing sent, without
 * a token; a failure of the command reaches the caller.
 */
export async function providerKeysRequest(path: string, method: string, body?: unknown): Promise<HttpResult | null> {
  const token = await getAccessToken();
  if (!token) return null;
  const text = body !== undefined ? JSON.stringify(body) : BODY_METHODS.has(method) ? '{}' : null;
  return accountRequest(token, path, {
    method,
    body: text,
    headers: text === null ? {} : { 'Content-Type': 'application/json' },
  });
}

/** A number, or text that reads as one; null otherwise. */
function numberOrNull(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** A registry record as the server sends it, camelCase or PascalCase. */
export function readRemoteProviderKey(record: Record<string, unknown>): RemoteProviderKey {
  return {
    provider: pickText(record, 'provider') ?? '',
    keyPrefix: pickText(record, 'keyPrefix') ?? '',
    active: pickBool(record, 'active') ?? false,
    lastTestedAt: pickText(record, 'lastTestedAt') ?? null,
    lastTestStatus: pickText(record, 'lastTestStatus') ?? null,
    balanceUsd: numberOrNull(pickMember(record, 'balanceUsd')),
    balanceCheckedAt: pickText(record, 'balanceCheckedAt') ?? null,
    balanceStatus: pickText(record, 'balanceStatus') ?? null,
    createdAt: pickText(record, 'createdAt') ?? '',
    updatedAt: pickText(record, 'updatedAt') ?? '',
  };
}

/** The JSON body of a 2xx reply, else undefined. */
function okBody(reply: HttpResult | null): unknown {
  if (!reply || !is2xx(reply.status)) return undefined;
  return parseJsonOrUndefined(reply.body);
}

function recordOf(reply: HttpResult | null): RemoteProviderKey | null {
  const body = okBody(reply);
  return isJsonObject(body) ? readRemoteProviderKey(body) : null;
}

/** The registry's records in the server's order; null when it cannot be had (404 included). */
export async function listRemoteProviderKeys(): Promise<RemoteProviderKey[] | null> {
  try {
    const reply = await providerKeysRequest(REGISTRY_PATH, 'GET');
    if (!reply || reply.status === 404) return null;
    const body = okBody(reply);
    if (body === undefined) return null;
    const keys = pickMember(body, 'keys');
    return Array.isArray(keys) ? keys.filter(isJsonObject).map(readRemoteProviderKey) : [];
  } catch {
    return null;
  }
}

export async function createRemoteProviderKey(provider: string, key: string): Promise<RemoteProviderKey | null> {
  try {
    return recordOf(await providerKeysRequest(REGISTRY_PATH, 'POST', { provider, key }));
  } catch {
    return null;
  }
}

/** patch: {key}, {active} or both. */
export async function updateRemoteProviderKey(
  provider: string,
  patch: { key?: string; active?: boolean },
): Promise<RemoteProviderKey | null> {
  try {
    return recordOf(await providerKeysRequest(providerPath(provider), 'PUT', patch));
  } catch {
    return null;
  }
}

export async function deleteRemoteProviderKey(provider: string): Promise<boolean> {
  try {
    const reply = await providerKeysRequest(providerPath(provider), 'DELETE');
    return !!reply && is2xx(reply.status);
  } catch {
    return false;
  }
}

/**
 * The server's test of the stored key. A JSON reply gives its own ok,
 * status, message and time (the HTTP status and now where it lacks them);
 * any other reply says only whether the status was 2xx.
 */
export async function testRemoteProviderKey(provider: string): Promise<ProviderKeyTestResult | null> {
  try {
    const reply = await providerKeysRequest(`${providerPath(provider)}/test`, 'POST');
    if (!reply) return null;
    const body = parseJsonOrUndefined(reply.body);
    const now = new Date().toISOString();
    if (body === undefined) {
      const ok = is2xx(reply.status);
      return { ok, status: reply.status, message: ok ? 'OK' : `HTTP ${reply.status}`, testedAt: now };
    }
    const result = isJsonObject(body) ? body : {};
    return {
      ok: pickBool(result, 'ok') ?? false,
      status: pickNumber(result, 'status') ?? reply.status,
      message: pickText(result, 'message') ?? '',
      testedAt: pickText(result, 'testedAt') ?? now,
    };
  } catch {
    return null;
  }
}

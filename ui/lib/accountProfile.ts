// What ties the desktop to the signed-in account: the profile of
// "/api/me", the key of OrvaCo's compression proxy, the local database's
// current user, and two diagnostic probes of the same endpoints for the
// profile page. Every call swallows its failures (null, or the error in the
// probe's result); log lines name statuses and member names, never the
// access token or the proxy key.
import { cultureToLanguage } from './accountPreferences';
import {
  accountRequest,
  getAuthBaseUrl,
  pickBool,
  pickMember,
  pickNonEmptyText,
  pickNumber,
  pickObject,
  pickText,
} from './accountServer';
import { getAccessToken, getIdTokenClaims, isAuthenticated } from './authService';
import type { HttpResult } from './host/commands';
import { isJsonObject, parseJsonOrUndefined } from './json';
import { loadSetting, rekeyUserRows, saveSetting } from './repositories';
import { secretSafePreview, storedProxyKey } from './secretMask';
import { adoptUnownedRowsOnce, writeSignInIdentity } from './signInIdentity';
import type { AgentApplicationStatus, CurrencySetting, Language, LowBalanceLevel } from './settingsTypes';
import { secretDisplayForm } from './settingsTypes';
import { withinTimeLimit } from './timeLimit';

export const PROFILE_TIMEOUT_MS = 10_000;
const ORVA_KEY_PATH = 'api/account/orva-key?app=ovd';
const PROFILE_PATH = 'api/me';

/** The account's profile as `fetchProfile` reads it from "/api/me"; money in US dollars. */
export interface AccountProfile {
  email: string;
  name: string;
  userId: string;
  creditBalance: number;
  bonusRemainingUsd: number;
  totalAvailableUsd: number;
  usdToNokRate?: number;
  lowBalanceLevel: LowBalanceLevel | null;
  agentId?: string;
  agentCode?: string;
  memberSince?: string;
  enterpriseDiscountPct: number | null;
  enterpriseDiscountReason: string | null;
  enterpriseDiscountSetAt: string | null;
  firstPurchaseAt: string | null;
  preferredLanguage: Language | null;
  preferredCurrency: CurrencySetting | null;
  isAgent: boolean;
  ownAgentCode: string | null;
  agentApplicationStatus: AgentApplicationStatus;
  hasActiveOrvaKey?: boolean;
}

export interface OrvaKeyProbeResult {
  url: string;
  hasToken: boolean;
  /** 0 when no answer came. */
  status: number;
  bodyPreview: string;
  parsedOrvaKeyPrefix: string | null;
  error?: string;
}

export interface ProfileProbeResult {
  url: string;
  hasToken: boolean;
  status: number;
  topLevelKeys: string[];
  agentIdFound: string;
  agentCodeFound: string;
  bodyPreview: string;
  error?: string;
}

const LOW_BALANCE_LEVELS: readonly LowBalanceLevel[] = ['ok', 'warn', 'critical', 'empty'];
const APPLICATION_STATUSES: readonly AgentApplicationStatus[] = ['pending', 'approved', 'rejected'];

const oneOf = <T extends string>(v: unknown, allowed: readonly T[]): T | undefined =>
  allowed.includes(v as T) ? (v as T) : undefined;

/** The profile's currency rule: absent or null is "auto", unknown text and other values are no preference. */
function profileCurrency(value: unknown): CurrencySetting | null {
  if (value === undefined || value === null) return 'auto';
  if (typeof value !== 'string') return null;
  const upper = value.toUpperCase();
  if (upper === 'AUTO' || upper === '') return 'auto';
  if (upper === 'USD') return 'usd';
  if (upper === 'NOK') return 'nok';
  return null;
}

/** The agent object: `agent`, else `assignedAgent`, else `agentProfile`, else empty. */
function agentObject(reply: Record<string, unknown>): Record<string, unknown> {
  return pickObject(reply, 'agent') ?? pickObject(reply, 'assignedAgent') ?? pickObject(reply, 'agentProfile') ?? {};
}

/** The `AccountProfile` of an "/api/me" reply; other members are ignored. */
export function profileFromReply(reply: Record<string, unknown>): AccountProfile {
  const credits = pickObject(reply, 'credits') ?? {};
  const agent = agentObject(reply);
  const creditBalance = pickNumber(credits, 'balance') ?? 0;
  const profile: AccountProfile = {
    email: pickText(reply, 'email') ?? '',
    name: pickText(reply, 'name') ?? pickText(reply, 'displayName') ?? '',
    userId: pickText(reply, 'id') ?? pickText(reply, 'userId') ?? '',
    creditBalance,
    bonusRemainingUsd: pickNumber(credits, 'bonusRemainingUsd') ?? 0,
    totalAvailableUsd: pickNumber(credits, 'totalAvailableUsd') ?? creditBalance,
    lowBalanceLevel: oneOf(pickText(credits, 'lowBalanceLevel'), LOW_BALANCE_LEVELS) ?? null,
    enterpriseDiscountPct: pickNumber(reply, 'enterpriseDiscountPct', (n) => n > 0) ?? null,
    enterpriseDiscountReason: pickText(reply, 'enterpriseDiscountReason') ?? null,
    enterpriseDiscountSetAt: pickText(reply, 'enterpriseDiscountSetAt') ?? null,
    firstPurchaseAt: pickText(reply, 'firstPurchaseAt') ?? null,
    preferredLanguage: cultureToLanguage(pickMember(reply, 'preferredCulture')) ?? null,
    preferredCurrency: profileCurrency(pickMember(reply, 'preferredCurrency')),
    isAgent: pickBool(reply, 'isAgent') === true,
    ownAgentCode: pickNonEmptyText(reply, 'ownAgentCode') ?? null,
    agentApplicationStatus: oneOf(pickText(reply, 'agentApplicationStatus'), APPLICATION_STATUSES) ?? 'none',
  };
  const rate = pickNumber(credits, 'usdToNokRate', (n) => n > 0);
  if (rate !== undefined) profile.usdToNokRate = rate;
  const agentId = pickNonEmptyText(reply, 'agentId') ?? pickNonEmptyText(agent, 'id') ?? pickNonEmptyText(agent, 'agentId');
  if (agentId !== undefined) profile.agentId = agentId;
  const agentCode =
    pickNonEmptyText(reply, 'agentCode') ?? pickNonEmptyText(agent, 'code') ?? pickNonEmptyText(agent, 'agentCode');
  if (agentCode !== undefined) profile.agentCode = agentCode;
  const memberSince = pickNonEmptyText(reply, 'createdAt') ?? pickNonEmptyText(reply, 'memberSince');
  if (memberSince !== undefined) profile.memberSince = memberSince;
  const hasActiveOrvaKey = pickBool(reply, 'hasActiveOrvaKey');
  if (hasActiveOrvaKey !== undefined) profile.hasActiveOrvaKey = hasActiveOrvaKey;
  return profile;
}

/**
 * The signed-in account's profile, or null (signed out, a status other than
 * 200, no answer within 10 s, a body that is not a JSON object). While signed
 * in, also stores the account's agent code (else id) as `AGENT_ID`.
 */
export async function fetchProfile(): Promise<AccountProfile | null> {
  try {
    const token = await getAccessToken();
    if (!token) return null;
    const reply = (await withinTimeLimit(
      accountRequest(token, PROFILE_PATH),
      PROFILE_TIMEOUT_MS,
      'fetchProfile timeout',
    )) as HttpResult;
    if (reply.status !== 200) {
      console.warn(`[auth] fetchProfile /api/me returned ${reply.status}: ${reply.body.slice(0, 200)}`);
      return null;
    }
    const body: unknown = JSON.parse(reply.body);
    if (!isJsonObject(body)) throw new Error('/api/me did not answer a JSON object');
    console.warn(`[auth] fetchProfile /api/me keys: ${Object.keys(body).join(', ')}`);
    const profile = profileFromReply(body);
    if (profile.agentId || profile.agentCode) {
      console.warn(`[auth] fetchProfile: agentId="${profile.agentId ?? ''}" agentCode="${profile.agentCode ?? ''}"`);
    } else {
      console.warn('[auth] fetchProfile: no agent fields found in /api/me response');
    }
    if (await isAuthenticated()) {
      await saveSetting('AGENT_ID', profile.agentCode || profile.agentId || '').catch(() => undefined);
    }
    return profile;
  } catch (e) {
    console.warn('[auth] fetchProfile failed:', e);
    return null;
  }
}

/** The user's key for the compression proxy, or null. The caller stores it; it is never logged. */
export async function fetchOrvaKey(): Promise<string | null> {
  const token = await getAccessToken();
  if (!token) {
    console.warn('[auth] fetchOrvaKey: no access token available');
    return null;
  }
  const address = getAuthBaseUrl() + ORVA_KEY_PATH;
  console.warn(`[auth] fetchOrvaKey: calling ${address}`);
  try {
    const reply = (await accountRequest(token, address)) as HttpResult;
    if (reply.status !== 200) {
      console.warn(`[auth] fetchOrvaKey returned ${reply.status}`);
      return null;
    }
    return pickNonEmptyText(JSON.parse(reply.body), 'orvaKey') ?? null;
  } catch (e) {
    console.warn('[auth] fetchOrvaKey failed:', e);
    return null;
  }
}

const textClaim = (v: unknown): string => (typeof v === 'string' ? v : '');

/**
 * Makes the database's current user (`USER_ID`) the stored ID token's
 * subject, with `USER_EMAIL` in step (the token's e-mail, else its
 * preferred user name). The rows of an earlier id move to the subject only
 * when the stored `USER_EMAIL` is the token's e-mail, ignoring case:
 * without that proof they may be another person's, so they stay with the
 * earlier id, hidden, and a warning says so. Then the subject adopts rows
 * an older database left without an owner (once). Never fails; the steps
 * already done stay done.
 */
export async function syncUserIdFromIdToken(): Promise<void> {
  try {
    const claims = await getIdTokenClaims();
    const subject = textClaim(claims?.sub);
    if (!subject) return;
    const tokenEmail = textClaim(claims?.email) || textClaim(claims?.preferred_username);
    const previous = (await loadSetting('USER_ID')) ?? '';
    const storedEmail = (await loadSetting('USER_EMAIL')) ?? '';
    if (previous !== subject) {
      if (previous) {
        if (storedEmail !== '' && storedEmail.toLowerCase() === tokenEmail.toLowerCase()) {
          await rekeyUserRows(previous, subject);
        } else {
          console.warn(
            '[auth] syncUserIdFromIdToken: the stored e-mail is not the signed-in account’s; the earlier user’s rows are kept apart',
          );
        }
      }
      await writeSignInIdentity(subject, tokenEmail);
      return;
    }
    if (tokenEmail !== '' && tokenEmail !== storedEmail) await saveSetting('USER_EMAIL', tokenEmail);
    await adoptUnownedRowsOnce(subject);
  } catch (e) {
    console.warn('[auth] syncUserIdFromIdToken failed:', e);
  }
}

const failureText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

/** The proxy-key endpoint as the profile page's debug block shows it; the key only in its display form. */
export async function probeOrvaKeyEndpoint(): Promise<OrvaKeyProbeResult> {
  const url = getAuthBaseUrl() + ORVA_KEY_PATH;
  const token = await getAccessToken();
  if (!token) {
    return { url, hasToken: false, status: 0, bodyPreview: '', parsedOrvaKeyPrefix: null, error: 'no access token' };
  }
  try {
    const reply = (await accountRequest(token, url)) as HttpResult;
    const key = pickNonEmptyText(parseJsonOrUndefined(reply.body), 'orvaKey');
    return {
      url,
      hasToken: true,
      status: reply.status,
      bodyPreview: secretSafePreview(reply.body, 500, { accessToken: token, proxyKey: storedProxyKey() }),
      parsedOrvaKeyPrefix: key === undefined ? null : secretDisplayForm(key),
    };
  } catch (e) {
    return { url, hasToken: true, status: 0, bodyPreview: '', parsedOrvaKeyPrefix: null, error: failureText(e) };
  }
}

/** The first non-empty text among exactly these members. */
function firstText(candidates: [Record<string, unknown> | undefined, string][]): string {
  for (const [record, name] of candidates) {
    const v = record?.[name];
    if (typeof v === 'string' && v !== '') return v;
  }
  return '';
}

const objectAt = (record: Record<string, unknown>, name: string) =>
  isJsonObject(record[name]) ? (record[name] as Record<string, unknown>) : undefined;

/**
 * The profile endpoint as the debug block shows it. Its agent look-ups are
 * narrower than `fetchProfile`'s on purpose: they show where the server
 * puts the fields, not what the profile makes of them.
 */
export async function probeProfileEndpoint(): Promise<ProfileProbeResult> {
  const url = getAuthBaseUrl() + PROFILE_PATH;
  const empty = { topLevelKeys: [], agentIdFound: '', agentCodeFound: '', bodyPreview: '' };
  const token = await getAccessToken();
  if (!token) return { url, hasToken: false, status: 0, ...empty, error: 'no access token' };
  try {
    const reply = (await accountRequest(token, url)) as HttpResult;
    const body = parseJsonOrUndefined(reply.body);
    const found = isJsonObject(body)
      ? {
          topLevelKeys: Object.keys(body),
          agentIdFound: firstText([
            [body, 'agentId'],
            [body, 'agent_id'],
            [body, 'AgentId'],
            [objectAt(body, 'agent'), 'id'],
            [objectAt(body, 'assignedAgent'), 'id'],
          ]),
          agentCodeFound: firstText([
            [body, 'agentCode'],
            [body, 'agent_code'],
            [body, 'AgentCode'],
            [objectAt(body, 'agent'), 'code'],
            [objectAt(body, 'agentProfile'), 'agentCode'],
          ]),
        }
      : { topLevelKeys: [], agentIdFound: '', agentCodeFound: '' };
    return {
      url,
      hasToken: true,
      status: reply.status,
      ...found,
      bodyPreview: secretSafePreview(reply.body, 800, { accessToken: token, proxyKey: storedProxyKey() }),
    };
  } catch (e) {
    return { url, hasToken: true, status: 0, ...empty, error: failureText(e) };
  }
}

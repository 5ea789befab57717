// The account server's standing of the signed-in account: arrears,
// suspension, collections and bonus grants. Read tolerantly; every failure
// is null, which the views show as nothing.
import { accountRequest } from './accountServer';
import { getAccessToken } from './authService';
import { isJsonObject } from './json';

export type BonusType = 'credit' | 'api';

export interface BonusGrant {
  bonusType: BonusType;
  grantedUsd: number;
  consumedUsd: number;
  remainingUsd: number;
  fullyConsumed: boolean;
}

export interface AccountStatus {
  accountAgeDays: number;
  arrearsUsd: number;
  suspended: boolean;
  inCollections: boolean;
  bonusGrants: BonusGrant[];
  /** The page's clock (ms) when the reply was read. */
  fetchedAt: number;
}

/** The first of the spellings that is present in the record. */
function member(record: Record<string, unknown>, ...names: string[]): unknown {
  for (const name of names) if (name in record) return record[name];
  return undefined;
}

/** The ordinary text-to-number rule (Number()); absent is the fallback. */
function numberOf(v: unknown, fallback: number): number {
  return v === undefined ? fallback : Number(v);
}

const boolOf = (v: unknown): boolean => v === true;

function grantOf(raw: unknown): BonusGrant | null {
  if (!isJsonObject(raw)) return null;
  const type = String(member(raw, 'bonus_type', 'BonusType') ?? '').toLowerCase();
  if (type !== 'credit' && type !== 'api') return null;
  const grantedUsd = numberOf(member(raw, 'granted_usd', 'GrantedUsd'), 0);
  const consumedUsd = numberOf(member(raw, 'consumed_usd', 'ConsumedUsd'), 0);
  const remainingUsd = numberOf(member(raw, 'remaining_usd', 'RemainingUsd'), Math.max(0, grantedUsd - consumedUsd));
  const fully = member(raw, 'fully_consumed', 'FullyConsumed');
  return { bonusType: type, grantedUsd, consumedUsd, remainingUsd, fullyConsumed: fully === undefined ? remainingUsd <= 0 : boolOf(fully) };
}

/** The reply's status, or null when it is not an object or its age is not a finite number. */
export function parseAccountStatus(body: unknown, now = Date.now()): AccountStatus | null {
  if (!isJsonObject(body)) return null;
  const accountAgeDays = numberOf(member(body, 'account_age_days', 'AccountAgeDays'), 0);
  if (!Number.isFinite(accountAgeDays)) return null;
  const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
  const grants = [...list(body.bonus_grants), ...list(body.BonusGrants)]
    .map(grantOf)
    .filter((g): g is BonusGrant => g !== null);
  return {
    accountAgeDays,
    arrearsUsd: numberOf(member(body, 'arrears_usd', 'ArrearsUsd'), 0),
    suspended: boolOf(member(body, 'suspended', 'Suspended')),
    inCollections: boolOf(member(body, 'in_collections', 'InCollections')),
    bonusGrants: grants,
    fetchedAt: now,
  };
}

/** The signed-in account's status, or null: no token, a 404 or other non-2xx status, a transport error, an unusable body. */
export async function fetchAccountStatus(): Promise<AccountStatus | null> {
  try {
    const reply = await accountRequest(await getAccessToken(), '/api/me/account-status');
    if (!reply || reply.status < 200 || reply.status > 299) return null;
    return parseAccountStatus(JSON.parse(reply.body));
  } catch {
    return null;
  }
}

// The commercial parameters of the signed-in account (savings split, minimum
// balance, customer type, bonuses, purchase and top-up limits, arrears
// thresholds, low-balance levels), fetched into one complete record and kept
// for an hour. Never fails: when the server cannot answer, the built-in
// defaults stand in, recognisable by `fetchedAt` 0, and are never cached.
import { accountRequest, pickNonEmptyText, pickNumber } from './accountServer';
import { getAccessToken } from './authService';
import { isJsonObject, parseJsonOrUndefined } from './json';

export type CustomerType = 'credit' | 'api';

export interface BillingSettings {
  orvacoMarginPct: number;
  savingsShareOrvaco: number;
  savingsShareCustomer: number;
  minBalanceForRequest: number;
  customerType: CustomerType;
  signupBonusCreditUsd: number;
  signupBonusApiUsd: number;
  creditBonusMaxPerCallUsd: number;
  minCreditPurchaseUsd: number;
  autotopupTriggerUsd: number;
  autotopupAmountUsd: number;
  newAccountAgeDays: number;
  newAccountSuspendUsd: number;
  newAccountSuspendDays: number;
  estAccountSuspendUsd: number;
  estAccountSuspendDays: number;
  estAccountCollectUsd: number;
  estAccountCollectDays: number;
  auditLogRetentionYears: number;
  /** Null: no critical level. */
  lowBalanceCriticalUsd: number | null;
  /** Null: no warning level. */
  lowBalanceWarnUsd: number | null;
  /** Milliseconds of the fetch; 0 marks the defaults. */
  fetchedAt: number;
}

export const BILLING_SETTINGS_TTL_MS = 3_600_000;

export const DEFAULT_BILLING_SETTINGS: Readonly<BillingSettings> = Object.freeze({
  orvacoMarginPct: 0,
  savingsShareOrvaco: 0.4,
  savingsShareCustomer: 0.6,
  minBalanceForRequest: 0.01,
  customerType: 'credit',
  signupBonusCreditUsd: 1,
  signupBonusApiUsd: 10,
  creditBonusMaxPerCallUsd: 0.25,
  minCreditPurchaseUsd: 5,
  autotopupTriggerUsd: 5,
  autotopupAmountUsd: 15,
  newAccountAgeDays: 30,
  newAccountSuspendUsd: 10,
  newAccountSuspendDays: 14,
  estAccountSuspendUsd: 50,
  estAccountSuspendDays: 30,
  estAccountCollectUsd: 100,
  estAccountCollectDays: 60,
  auditLogRetentionYears: 5,
  lowBalanceCriticalUsd: null,
  lowBalanceWarnUsd: null,
  fetchedAt: 0,
});

type NumberField = Exclude<keyof BillingSettings, 'customerType' | 'lowBalanceCriticalUsd' | 'lowBalanceWarnUsd' | 'fetchedAt'>;

/** The number fields; the server names each in snake_case or PascalCase (camelCase is read too). */
const NUMBER_FIELDS: readonly NumberField[] = [
  'orvacoMarginPct',
  'savingsShareOrvaco',
  'savingsShareCustomer',
  'minBalanceForRequest',
  'signupBonusCreditUsd',
  'signupBonusApiUsd',
  'creditBonusMaxPerCallUsd',
  'minCreditPurchaseUsd',
  'autotopupTriggerUsd',
  'autotopupAmountUsd',
  'newAccountAgeDays',
  'newAccountSuspendUsd',
  'newAccountSuspendDays',
  'estAccountSuspendUsd',
  'estAccountSuspendDays',
  'estAccountCollectUsd',
  'estAccountCollectDays',
  'auditLogRetentionYears',
];

function pickCustomerType(body: Record<string, unknown>): CustomerType {
  const value = pickNonEmptyText(body, 'customerType');
  if (value === 'api' || value === 'credit') return value;
  const fallback = DEFAULT_BILLING_SETTINGS.customerType;
  if (value) {
    console.warn(`[billingSettings] pickCustomerType: unknown customer_type "${value}", falling back to "${fallback}"`);
  }
  return fallback;
}

/** The record of a server body: every field from its snake_case or PascalCase name, else its default. */
export function readBillingSettings(body: Record<string, unknown>, fetchedAt: number): BillingSettings {
  const numbers = Object.fromEntries(
    NUMBER_FIELDS.map((field) => [field, pickNumber(body, field) ?? DEFAULT_BILLING_SETTINGS[field]]),
  ) as Record<NumberField, number>;
  return {
    ...numbers,
    customerType: pickCustomerType(body),
    lowBalanceCriticalUsd: pickNumber(body, 'balanceCriticalThresholdUsd') ?? null,
    lowBalanceWarnUsd: pickNumber(body, 'balanceWarnThresholdUsd') ?? null,
    fetchedAt,
  };
}

const BILLING_SETTINGS_PATHS = ['/api/me/billing-settings', '/api/billing/settings'] as const;

/** The first address answering 200 with a JSON object; else (or without a token) the defaults. */
async function fetchBillingSettings(): Promise<BillingSettings> {
  const token = await getAccessToken();
  if (!token) return { ...DEFAULT_BILLING_SETTINGS };
  for (const path of BILLING_SETTINGS_PATHS) {
    let reply;
    try {
      reply = await accountRequest(token, path);
    } catch {
      continue;
    }
    if (reply === null) break;
    if (reply.status !== 200) continue;
    const body = parseJsonOrUndefined(reply.body);
    if (isJsonObject(body)) return readBillingSettings(body, Date.now());
  }
  return { ...DEFAULT_BILLING_SETTINGS };
}

let cachedBillingSettings: BillingSettings | null = null;
let billingSettingsInFlight: Promise<BillingSettings> | null = null;
// Each fetch takes the next number; only the newest writes the cache and
// clears the pending slot, so an answer begun before a force or a drop
// (an older customer type, say) cannot outlive it. Older fetches still
// answer their own callers.
let newestFetch = 0;

/**
 * The record: the cached one while younger than an hour, else the pending
 * fetch's, else a new fetch's. Forced, the cached record and the pending
 * fetch are forgotten first. Never rejects.
 */
export function getBillingSettings(force = false): Promise<BillingSettings> {
  if (!force) {
    if (cachedBillingSettings && Date.now() - cachedBillingSettings.fetchedAt < BILLING_SETTINGS_TTL_MS) {
      return Promise.resolve(cachedBillingSettings);
    }
    if (billingSettingsInFlight) return billingSettingsInFlight;
  } else {
    cachedBillingSettings = null;
    billingSettingsInFlight = null;
  }
  const mine = ++newestFetch;
  const fetching = fetchBillingSettings()
    .catch(() => ({ ...DEFAULT_BILLING_SETTINGS }))
    .then((settings) => {
      if (mine === newestFetch) {
        if (settings.fetchedAt > 0) cachedBillingSettings = settings;
        billingSettingsInFlight = null;
      }
      return settings;
    });
  billingSettingsInFlight = fetching;
  return fetching;
}

/** Forgets the cached record (and any pending fetch, whose answer may predate the change). */
export function invalidateBillingSettings(): void {
  cachedBillingSettings = null;
  billingSettingsInFlight = null;
  newestFetch++;
}

/** The cached record, else the defaults; no request. */
export function getCurrentBillingSettings(): BillingSettings {
  return cachedBillingSettings ?? { ...DEFAULT_BILLING_SETTINGS };
}

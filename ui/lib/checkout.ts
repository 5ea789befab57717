// Buying credits: the account server opens a web checkout for an amount and
// answers its address, which the caller opens in the system browser. Also the
// amount rules of the buy-credits dialog. Every failure of `createCheckout`
// is returned as a code, never thrown.
import { accountRequest } from './accountServer';
import { getAccessToken } from './authService';
import { isJsonObject } from './json';
import { costDecimals } from './money';

export const BUY_CREDITS_PRESETS_USD = [5, 10, 25, 50, 100] as const;
export const DEFAULT_PRESET_USD = 10;
/** The most one purchase may be, US dollars (inclusive). */
export const MAX_CREDIT_PURCHASE_USD = 10_000;

export type CheckoutFailureCode = 'unauthenticated' | 'endpoint_missing' | 'under_min' | 'server' | 'network';

export type CheckoutResult =
  | { ok: true; url: string }
  | { ok: false; code: CheckoutFailureCode; message?: string };

const ADDRESS_MEMBERS = ['url', 'Url', 'session_url', 'SessionUrl'] as const;

function checkoutAddress(body: unknown): string | null {
  if (!isJsonObject(body)) return null;
  for (const name of ADDRESS_MEMBERS) {
    const v = body[name];
    if (typeof v === 'string' && v) return v;
  }
  return null;
}

/** Asks for a checkout of `amountUsd`; its address, or why not. */
export async function createCheckout(amountUsd: number): Promise<CheckoutResult> {
  try {
    const reply = await accountRequest(await getAccessToken(), '/api/checkout/create', {
      method: 'POST',
      body: JSON.stringify({ amount_usd: amountUsd }),
      headers: { 'Content-Type': 'application/json' },
    });
    if (reply === null) return { ok: false, code: 'unauthenticated' };
    if (reply.status === 404) return { ok: false, code: 'endpoint_missing' };
    // The server's own words, as sent.
    if (reply.status === 400) return { ok: false, code: 'under_min', message: reply.body };
    if (reply.status < 200 || reply.status > 299) return { ok: false, code: 'server', message: `HTTP ${reply.status}` };
    const url = checkoutAddress(JSON.parse(reply.body));
    return url ? { ok: true, url } : { ok: false, code: 'server', message: 'no url in response' };
  } catch (e) {
    return { ok: false, code: 'network', message: e instanceof Error ? e.message : String(e) };
  }
}

/**
 * The number a custom amount text gives: its first comma read as a decimal
 * point, then its leading number ("12,5" is 12.5, "1,000,5" is 1). Null when
 * nothing is readable.
 */
export function parseCustomAmount(text: string): number | null {
  const n = Number.parseFloat(text.replace(',', '.'));
  return Number.isNaN(n) ? null : n;
}

export type AmountFault = 'nonPositive' | 'overMax' | 'underMin';

export interface AmountCheck {
  /** The amount to buy, or null when the custom text gives no number. */
  amount: number | null;
  /** The first fault that applies, or null. */
  fault: AmountFault | null;
}

/** The amount the dialog would buy: the custom text when not blank, else the preset; and its first fault. */
export function checkAmount(customText: string, presetUsd: number, minUsd: number): AmountCheck {
  const amount = customText.trim() === '' ? presetUsd : parseCustomAmount(customText);
  if (amount === null) return { amount, fault: null };
  if (amount <= 0) return { amount, fault: 'nonPositive' };
  if (amount > MAX_CREDIT_PURCHASE_USD) return { amount, fault: 'overMax' };
  if (amount < minUsd) return { amount, fault: 'underMin' };
  return { amount, fault: null };
}

/** Money in the buy-credits dialog: always dollars, 4 decimals from 1 up, else 6. */
export function formatDialogMoney(usd: number): string {
  return `$${usd.toFixed(costDecimals(usd))}`;
}

export type BalanceTone = 'critical' | 'low' | 'plain';

/**
 * The dialog's balance colour: critical for a refusal for want of balance or
 * from 0 up to below the critical level; low from the critical level up to
 * below the warning level (both levels set); plain otherwise.
 */
export function balanceTone(
  balance: number,
  reason: string | null,
  critical: number | null,
  warn: number | null,
): BalanceTone {
  if (reason === 'lowBalance') return 'critical';
  if (critical !== null && balance >= 0 && balance < critical) return 'critical';
  if (critical !== null && warn !== null && balance >= critical && balance < warn) return 'low';
  return 'plain';
}

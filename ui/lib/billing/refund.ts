// Refunding the purchased balance not yet spent (bonus credit is not
// refundable): the account server decides how much goes back through the
// payment processor. Every failure of `requestRefund` is returned as a code,
// never thrown.
import { accountRequest, pickNumber, pickText } from '../accountServer';
import { getAccessToken } from '../authService';

export const REFUND_PATH = '/api/refund/request';

export type RefundFailureCode = 'unauthenticated' | 'endpoint_missing' | 'expired' | 'used' | 'server' | 'network';

export type RefundResult =
  | { ok: true; amountUsd: number; refundId: string }
  | { ok: false; code: RefundFailureCode; message?: string };

/** What a refund may give back: the balance less the remaining bonus, never below 0. */
export function refundableUsd(creditBalance: number, bonusRemainingUsd: number): number {
  return Math.max(0, creditBalance - bonusRemainingUsd);
}

/**
 * Asks for a refund of `amountUsd`, or without it of whatever the server
 * finds refundable. On success the amount is the reply's, else the amount
 * asked for, else 0. A 2xx reply without a body counts as a success: the
 * refund was accepted, only its details are missing.
 */
export async function requestRefund(amountUsd?: number): Promise<RefundResult> {
  try {
    const reply = await accountRequest(await getAccessToken(), REFUND_PATH, {
      method: 'POST',
      body: JSON.stringify(amountUsd === undefined ? {} : { amount_usd: amountUsd }),
      headers: { 'Content-Type': 'application/json' },
    });
    if (reply === null) return { ok: false, code: 'unauthenticated' };
    if (reply.status === 404) return { ok: false, code: 'endpoint_missing' };
    if (reply.status === 410) return { ok: false, code: 'expired' };
    if (reply.status === 409) return { ok: false, code: 'used' };
    if (reply.status < 200 || reply.status > 299) return { ok: false, code: 'server', message: `HTTP ${reply.status}` };
    const doc: unknown = reply.body.trim() === '' ? {} : JSON.parse(reply.body);
    return {
      ok: true,
      amountUsd: pickNumber(doc, 'amountUsd') ?? amountUsd ?? 0,
      refundId: pickText(doc, 'refundId') ?? '',
    };
  } catch (e) {
    return { ok: false, code: 'network', message: e instanceof Error ? e.message : String(e) };
  }
}

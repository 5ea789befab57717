// When the low-balance banner shows, at which severity, and when a dismissed
// banner is armed again.
import type { ApiMode } from '../../lib/settingsTypes';

export type LowBalanceSeverity = 'empty' | 'critical' | 'low';

export interface LowBalanceFacts {
  apiMode: ApiMode;
  useProxy: boolean;
  balance: number;
  warnUsd: number | null;
  criticalUsd: number | null;
}

/** The severity to show, or null when no banner is due (a dismissal aside). */
export function lowBalanceSeverity(f: LowBalanceFacts): LowBalanceSeverity | null {
  const throughProxy = f.apiMode === 'orva-credits' || (f.apiMode === 'own-key' && f.useProxy);
  if (!throughProxy || f.warnUsd === null || f.balance > f.warnUsd) return null;
  if (f.balance <= 0) return 'empty';
  if (f.criticalUsd !== null && f.balance < f.criticalUsd) return 'critical';
  return 'low';
}

/** A banner dismissed at `dismissedAt` is armed again once the balance rises above twice that and above the warn level. */
export function rearmsDismissal(balance: number, dismissedAt: number, warnUsd: number | null): boolean {
  return warnUsd !== null && balance > 2 * dismissedAt && balance > warnUsd;
}

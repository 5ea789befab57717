// What the frame reads of the billing settings: the customer type, the
// low-balance levels and the suspension thresholds. Until the account's
// record arrives these are the built-in defaults the billing settings stand
// in with.
import { useBillingSettings } from '../hooks/useBillingSettings';
import type { BalanceThresholds } from './balanceTone';
import type { SuspensionThresholds } from './banners/accountStatusNotice';

export function useCustomerType(): string | null {
  return useBillingSettings().customerType;
}

export function useBillingThresholds(): BalanceThresholds {
  const { lowBalanceCriticalUsd, lowBalanceWarnUsd } = useBillingSettings();
  return { lowBalanceCriticalUsd, lowBalanceWarnUsd };
}

/** The amounts and days after which arrears lead to suspension and collection. */
export function useSuspensionThresholds(): SuspensionThresholds | null {
  const s = useBillingSettings();
  return {
    newAccountAgeDays: s.newAccountAgeDays,
    newAccountSuspendUsd: s.newAccountSuspendUsd,
    newAccountSuspendDays: s.newAccountSuspendDays,
    estAccountSuspendUsd: s.estAccountSuspendUsd,
    estAccountSuspendDays: s.estAccountSuspendDays,
    estAccountCollectUsd: s.estAccountCollectUsd,
    estAccountCollectDays: s.estAccountCollectDays,
  };
}

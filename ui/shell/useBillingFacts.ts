// What the frame reads of the billing settings: the customer type, the
// low-balance levels and the suspension thresholds. Unknown (null) until the billing settings are loaded.
import type { BalanceThresholds } from './balanceTone';
import type { SuspensionThresholds } from './banners/accountStatusNotice';

export function useCustomerType(): string | null {
  return null;
}

export function useBillingThresholds(): BalanceThresholds {
  return { lowBalanceCriticalUsd: null, lowBalanceWarnUsd: null };
}

/** The amounts and days after which arrears lead to suspension and collection; null until known. */
export function useSuspensionThresholds(): SuspensionThresholds | null {
  return null;
}

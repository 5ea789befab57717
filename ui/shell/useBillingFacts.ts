// What the frame reads of the billing settings: the customer type and the
// low-balance levels. Unknown (null) until the billing settings are loaded.
import type { BalanceThresholds } from './balanceTone';

export function useCustomerType(): string | null {
  return null;
}

export function useBillingThresholds(): BalanceThresholds {
  return { lowBalanceCriticalUsd: null, lowBalanceWarnUsd: null };
}

// The colour of the title bar's balance.
export type BalanceTone = 'success' | 'warning' | 'danger';

export interface BalanceThresholds {
  lowBalanceCriticalUsd: number | null | undefined;
  lowBalanceWarnUsd: number | null | undefined;
}

const isSet = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v);

/**
 * The available amount is the total available when above 0, else the
 * credit balance. Below 0 it is money owed: danger. Danger below the
 * critical level, warning from there up to the warning level (both set),
 * success otherwise.
 */
export function balanceTone(totalAvailableUsd: number, creditBalance: number, t: BalanceThresholds): BalanceTone {
  const available = totalAvailableUsd > 0 ? totalAvailableUsd : creditBalance;
  if (available < 0) return 'danger';
  const critical = t.lowBalanceCriticalUsd;
  const warn = t.lowBalanceWarnUsd;
  if (isSet(critical) && available < critical) return 'danger';
  if (isSet(critical) && isSet(warn) && available >= critical && available < warn) return 'warning';
  return 'success';
}

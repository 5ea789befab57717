// The credit-balance page's figures as pure rules: the balance's level
// against the account's low-balance levels, its text, the bar's scale and
// fill, and the enterprise discount as shown.
import type { TranslationKey } from '../../i18n/translations';
import { balanceTone } from '../checkout';
import { formatDecimal } from '../format';

/** Drawn in the danger, warning and success colours. */
export type BalanceLevel = 'critical' | 'low' | 'normal';

/**
 * Critical below 0 (the servers may not have reconciled yet) or, with a
 * critical level C, from 0 up to below C; low, with both levels set, from C
 * up to below the warning level; normal otherwise (also with no level set).
 */
export function balanceLevel(balance: number, criticalUsd: number | null, warnUsd: number | null): BalanceLevel {
  if (balance < 0) return 'critical';
  const tone = balanceTone(balance, null, criticalUsd, warnUsd);
  return tone === 'plain' ? 'normal' : tone;
}

/** Empty at 0 or less whatever the level; else by the level. */
export function balanceLevelTextKey(balance: number, level: BalanceLevel): TranslationKey {
  if (balance <= 0) return 'creditBalancePage.balanceEmpty';
  if (level === 'critical') return 'creditBalancePage.balanceCritical';
  if (level === 'low') return 'creditBalancePage.balanceLow';
  return 'creditBalancePage.balanceOk';
}

/** The alert a critical balance gets: "empty" (danger) at 0 or less, else "critical" (warning); none otherwise. */
export function balanceAlertKind(balance: number, level: BalanceLevel): 'empty' | 'critical' | null {
  if (level !== 'critical') return null;
  return balance <= 0 ? 'empty' : 'critical';
}

/** The full bar: 10 for a balance up to 10, 100 up to 100, else 1,000. */
export function balanceBarScale(balance: number): 10 | 100 | 1000 {
  if (balance <= 10) return 10;
  if (balance <= 100) return 100;
  return 1000;
}

/** The bar's fill in percent of its scale, from 0 to 100. */
export function balanceBarPercent(balance: number): number {
  return Math.min(100, Math.max(0, (balance / balanceBarScale(balance)) * 100));
}

/** An enterprise discount as shown: a minus sign (U+2212), the percentage with at most 4 decimals and no trailing zeros in the locale's format, "%". */
export function formatDiscountPct(pct: number, locale: string): string {
  return `\u2212${formatDecimal(pct, 4, locale)}%`;
}

// Which notice the account's standing calls for: collections, suspension or
// a warning about arrears, with the amount and days that apply to a new or
// an established account.
import type { TranslationKey } from '../../i18n/translations';
import type { AccountStatus } from '../../lib/accountStatus';

export interface SuspensionThresholds {
  newAccountAgeDays: number;
  newAccountSuspendUsd: number;
  newAccountSuspendDays: number;
  estAccountSuspendUsd: number;
  estAccountSuspendDays: number;
  estAccountCollectUsd: number;
  estAccountCollectDays: number;
}

export interface AccountStatusNotice {
  severity: 'warn' | 'suspended' | 'collections';
  titleKey: TranslationKey;
  bodyKey: TranslationKey;
  amountUsd: number;
  days: number;
}

/** The notice for the status, or null: no status, nothing owed and no measure, or arrears below half the suspension amount. */
export function accountStatusNotice(status: AccountStatus | null, t: SuspensionThresholds): AccountStatusNotice | null {
  if (!status) return null;
  if (!(status.arrearsUsd > 0) && !status.suspended && !status.inCollections) return null;
  const isNew = status.accountAgeDays < t.newAccountAgeDays;
  if (status.inCollections) {
    return {
      severity: 'collections',
      titleKey: 'billing.suspension.estCollectTitle',
      bodyKey: 'billing.suspension.estCollectBody',
      amountUsd: t.estAccountCollectUsd,
      days: t.estAccountCollectDays,
    };
  }
  if (status.suspended) {
    return isNew
      ? {
          severity: 'suspended',
          titleKey: 'billing.suspension.newSuspendedTitle',
          bodyKey: 'billing.suspension.newSuspendedBody',
          amountUsd: t.newAccountSuspendUsd,
          days: t.newAccountSuspendDays,
        }
      : {
          severity: 'suspended',
          titleKey: 'billing.suspension.estSuspendedTitle',
          bodyKey: 'billing.suspension.estSuspendedBody',
          amountUsd: t.estAccountSuspendUsd,
          days: t.estAccountSuspendDays,
        };
  }
  const suspendAt = isNew ? t.newAccountSuspendUsd : t.estAccountSuspendUsd;
  if (status.arrearsUsd < suspendAt / 2) return null;
  return isNew
    ? {
        severity: 'warn',
        titleKey: 'billing.suspension.newWarnTitle',
        bodyKey: 'billing.suspension.newWarnBody',
        amountUsd: t.newAccountSuspendUsd,
        days: t.newAccountSuspendDays,
      }
    : {
        severity: 'warn',
        titleKey: 'billing.suspension.estWarnTitle',
        bodyKey: 'billing.suspension.estWarnBody',
        amountUsd: t.estAccountSuspendUsd,
        days: t.estAccountSuspendDays,
      };
}

// The account's profile written into the settings store: at start-up and
// after a first sign-in, so both begin with the account's balance, figures
// and preferences.
import type { AccountProfile } from '../lib/accountProfile';
import { useSettingsStore, type SettingsState } from '../store/settingsStore';

/**
 * In this order: the balance; the rate when non-zero; the e-mail and name
 * when non-empty; the preferred language ("en"/"nb") and currency when they
 * differ from `current`'s; the agent status, the enterprise discount and the
 * first purchase (absent values as none); the low-balance level.
 */
export function applyProfile(profile: AccountProfile, current: Pick<SettingsState, 'language' | 'currency'>): void {
  const s = useSettingsStore.getState();
  s.setCreditBalance(profile.creditBalance);
  if (profile.usdToNokRate) s.setUsdToNokRate(profile.usdToNokRate);
  if (profile.email) s.setUserEmail(profile.email);
  if (profile.name) s.setUserName(profile.name);
  const language = profile.preferredLanguage;
  if ((language === 'en' || language === 'nb') && language !== current.language) s.setLanguage(language);
  if (profile.preferredCurrency && profile.preferredCurrency !== current.currency) s.setCurrency(profile.preferredCurrency);
  s.setAgentStatus(profile.isAgent ?? false, profile.ownAgentCode ?? null, profile.agentApplicationStatus ?? 'none');
  s.setEnterpriseDiscount(
    profile.enterpriseDiscountPct ?? null,
    profile.enterpriseDiscountReason ?? null,
    profile.enterpriseDiscountSetAt ?? null,
  );
  s.setFirstPurchaseAt(profile.firstPurchaseAt ?? null);
  s.setLowBalanceLevel(profile.lowBalanceLevel ?? null);
}

/**
 * The profile's credits: the balance, the bonus and total available, the
 * first purchase (none when absent) and the exchange rate when there is one.
 */
export function applyProfileCredits(profile: AccountProfile): void {
  const s = useSettingsStore.getState();
  s.setCreditBalance(profile.creditBalance);
  s.setBonusAndTotalAvailable(profile.bonusRemainingUsd, profile.totalAvailableUsd);
  s.setFirstPurchaseAt(profile.firstPurchaseAt ?? null);
  if (profile.usdToNokRate) s.setUsdToNokRate(profile.usdToNokRate);
}

// The title bar's balance refresh, by its button and on the sync-frequency
// schedule: the profile's balance and account figures, then the
// manual-refresh event so the views showing figures reload.
import { useCallback, useRef, useState } from 'react';
import { applyProfileCredits } from '../hooks/applyProfile';
import { dispatchManualRefresh } from '../hooks/manualRefresh';
import { fetchProfile } from '../lib/accountProfile';
import { fetchExchangeRates } from '../lib/exchangeRates';
import { useSettingsStore } from '../store/settingsStore';

export interface BalanceRefresh {
  refreshing: boolean;
  /** The last refresh found no profile or failed. */
  refreshFailed: boolean;
  refresh(): Promise<void>;
}

/** One refresh; true when a profile was applied. Throws only what a store write throws. */
export async function refreshBalance(): Promise<boolean> {
  const profile = await fetchProfile();
  if (!profile) return false;
  applyProfileCredits(profile);
  // Without the profile's own rate, the published one; not waited for.
  if (!profile.usdToNokRate) void fetchExchangeRates();
  const s = useSettingsStore.getState();
  if (profile.email) s.setUserEmail(profile.email);
  if (profile.name) s.setUserName(profile.name);
  s.setEnterpriseDiscount(profile.enterpriseDiscountPct ?? null, profile.enterpriseDiscountReason ?? null, profile.enterpriseDiscountSetAt ?? null);
  return true;
}

export function useBalanceRefresh(): BalanceRefresh {
  const [refreshing, setRefreshing] = useState(false);
  const [refreshFailed, setRefreshFailed] = useState(false);
  const running = useRef(false);
  const refresh = useCallback(async () => {
    if (running.current || !useSettingsStore.getState().isConnectedToOrvaco) return;
    running.current = true;
    setRefreshing(true);
    try {
      setRefreshFailed(!(await refreshBalance()));
      dispatchManualRefresh();
    } catch (e) {
      console.warn('[TitleBar] balance refresh failed:', e);
      setRefreshFailed(true);
    } finally {
      running.current = false;
      setRefreshing(false);
    }
  }, []);
  return { refreshing, refreshFailed, refresh };
}

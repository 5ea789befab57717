// The account's billing settings for a view: at once the cached record (or
// the built-in defaults), then the fetched one. Never fails.
import { useEffect, useState } from 'react';
import { getBillingSettings, getCurrentBillingSettings, type BillingSettings } from '../lib/billingSettings';

export function useBillingSettings(): BillingSettings {
  const [settings, setSettings] = useState<BillingSettings>(getCurrentBillingSettings);
  useEffect(() => {
    let alive = true;
    getBillingSettings().then(
      (s) => {
        if (alive) setSettings(s);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);
  return settings;
}

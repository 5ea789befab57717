// The low-balance notification, active for the page's life: a notification
// for each drop to a level ranked above the last one notified (persisted,
// so a restart does not repeat it); "ok" re-arms it.
import { useEffect } from 'react';
import { translate, type TranslationKey } from '../i18n/translations';
import { lowBalanceDecision, showLowBalanceNotification } from '../lib/lowBalanceNotification';
import { useSettingsStore } from '../store/settingsStore';

const TEXTS: Record<'warn' | 'critical' | 'empty', [TranslationKey, TranslationKey]> = {
  warn: ['notifications.toastWarnTitle', 'notifications.toastWarnBody'],
  critical: ['notifications.toastCriticalTitle', 'notifications.toastCriticalBody'],
  empty: ['notifications.toastEmptyTitle', 'notifications.toastEmptyBody'],
};

export function useLowBalanceToast(): void {
  const level = useSettingsStore((s) => s.lowBalanceLevel);
  const lastNotified = useSettingsStore((s) => s.lastToastedLowBalanceLevel);
  const setLastNotified = useSettingsStore((s) => s.setLastToastedLowBalanceLevel);
  useEffect(() => {
    const decision = lowBalanceDecision(level, lastNotified);
    if (decision.kind === 'rearm') setLastNotified('ok');
    if (decision.kind !== 'notify') return;
    const language = useSettingsStore.getState().language;
    const [title, body] = TEXTS[decision.level];
    // Recorded before the answer: a refused permission still counts as notified.
    setLastNotified(decision.level);
    void showLowBalanceNotification(translate(language, title), translate(language, body));
  }, [level, lastNotified, setLastNotified]);
}

// The operating system's notification when the balance drops to a lower
// level, through the web view's Notification API.
import type { LowBalanceLevel } from './settingsTypes';

export const LOW_BALANCE_LEVEL_RANK: Readonly<Record<LowBalanceLevel, number>> = { ok: 0, warn: 1, critical: 2, empty: 3 };

/** The icon the notification names: the 128 px application icon served with the page. */
export const NOTIFICATION_ICON_URL = '/icon.png';

export type LowBalanceDecision =
  | { kind: 'none' }
  /** Back to "ok": the next drop notifies again. */
  | { kind: 'rearm' }
  | { kind: 'notify'; level: Exclude<LowBalanceLevel, 'ok'> };

/**
 * What a level change asks for: nothing without a level; re-arming at "ok"
 * after a notified level; a notification for a level ranked above the last
 * notified one (none counting as below every level).
 */
export function lowBalanceDecision(level: LowBalanceLevel | null, lastNotified: LowBalanceLevel | null): LowBalanceDecision {
  if (!level) return { kind: 'none' };
  if (level === 'ok') return lastNotified && lastNotified !== 'ok' ? { kind: 'rearm' } : { kind: 'none' };
  const last = lastNotified ? LOW_BALANCE_LEVEL_RANK[lastNotified] : -1;
  return LOW_BALANCE_LEVEL_RANK[level] > last ? { kind: 'notify', level } : { kind: 'none' };
}

/** Shows the notification, asking for permission while it is undecided; refusals and failures are logged only. */
export async function showLowBalanceNotification(title: string, body: string): Promise<void> {
  try {
    if (typeof Notification === 'undefined') {
      console.warn('[lowBalanceToast] Notification API not available');
      return;
    }
    let permission = Notification.permission;
    if (permission === 'default') permission = await Notification.requestPermission();
    if (permission !== 'granted') {
      console.warn('[lowBalanceToast] notification permission:', permission);
      return;
    }
    new Notification(title, { body, icon: NOTIFICATION_ICON_URL });
  } catch (e) {
    console.warn('[lowBalanceToast] OS notification failed:', e);
  }
}

// "ovd:manual-refresh": a window event without detail that asks every
// mounted view showing account figures to reload them. The title bar sends
// it after each balance refresh that did not throw.
import { useEffect } from 'react';

export const MANUAL_REFRESH_EVENT = 'ovd:manual-refresh';

/** Sends the manual-refresh event to this window. */
export function dispatchManualRefresh(): void {
  window.dispatchEvent(new Event(MANUAL_REFRESH_EVENT));
}

/** Runs `action` at each manual-refresh event while the calling view is mounted. */
export function useManualRefreshListener(action: () => void): void {
  useEffect(() => {
    const onRefresh = () => action();
    window.addEventListener(MANUAL_REFRESH_EVENT, onRefresh);
    return () => window.removeEventListener(MANUAL_REFRESH_EVENT, onRefresh);
  }, [action]);
}

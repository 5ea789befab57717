// Refreshing by the user's sync frequency while a view is mounted: at window
// focus once the frequency's threshold has passed since the last focus run,
// and, for "hourly" and "daily", also on a timer of that period.
import { useEffect, useRef } from 'react';
import type { SyncFrequency } from '../store/settingsStore';

export const HOUR_MS = 3_600_000;
export const DAY_MS = 24 * HOUR_MS;

/** The least time between two focus runs; "live" runs at every focus. Unknown values count as daily. */
export function focusThresholdMs(frequency: SyncFrequency | string): number {
  if (frequency === 'live') return 0;
  if (frequency === 'hourly') return HOUR_MS;
  return DAY_MS;
}

/**
 * Runs the latest `action` by `frequency`; nothing runs at set-up (views load
 * their own data when they mount) and "manual" schedules nothing. A change of
 * frequency rebuilds the schedule and restarts the last-run time.
 */
export function useSyncFrequencyRefresh(frequency: SyncFrequency | string, action: () => void): void {
  const latest = useRef(action);
  latest.current = action;
  useEffect(() => {
    if (frequency === 'manual') return undefined;
    const threshold = focusThresholdMs(frequency);
    let lastRun = Date.now();
    const onFocus = () => {
      if (Date.now() - lastRun < threshold) return;
      lastRun = Date.now();
      latest.current();
    };
    window.addEventListener('focus', onFocus);
    // The timed runs leave the focus runs' clock alone.
    const period = frequency === 'hourly' ? HOUR_MS : frequency === 'daily' ? DAY_MS : null;
    const timer = period === null ? null : setInterval(() => latest.current(), period);
    return () => {
      window.removeEventListener('focus', onFocus);
      if (timer !== null) clearInterval(timer);
    };
  }, [frequency]);
}

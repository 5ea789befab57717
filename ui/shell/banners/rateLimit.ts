import type { RateLimitInfo } from '../../store/settingsStore';

/** Whole seconds until the rate limit ends, rounded up; never below 0. */
export function rateLimitSecondsLeft(info: RateLimitInfo, nowMs: number): number {
  return Math.max(0, Math.ceil(info.retryAfterSec - (nowMs - info.setAt) / 1000));
}

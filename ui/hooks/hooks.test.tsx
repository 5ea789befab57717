// @vitest-environment happy-dom
// The shared hooks in a mounted component, with fake timers and clock.
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../store/settingsStore';
import { resetSettings } from '../test/view';
import { useCountUp } from './useCountUp';
import { useCurrency } from './useCurrency';
import { dispatchManualRefresh, MANUAL_REFRESH_EVENT, useManualRefreshListener } from './manualRefresh';
import { HOUR_MS, useSyncFrequencyRefresh } from './useSyncFrequencyRefresh';

const notifications = vi.hoisted(() => ({ shown: [] as string[][] }));
vi.mock('../lib/lowBalanceNotification', async (original) => ({
  ...(await original<typeof import('../lib/lowBalanceNotification')>()),
  showLowBalanceNotification: async (title: string, body: string) => void notifications.shown.push([title, body]),
}));
const { useLowBalanceToast } = await import('./useLowBalanceToast');

const MINUTE = 60_000;
const focus = () => act(() => void window.dispatchEvent(new Event('focus')));
const after = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

beforeEach(() => resetSettings());
afterEach(() => vi.useRealTimers());

describe('useSyncFrequencyRefresh', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  });

  it('hourly: a focus before the hour does nothing, after it runs; the timer runs every hour', () => {
    const action = vi.fn();
    renderHook(() => useSyncFrequencyRefresh('hourly', action));
    after(59 * MINUTE);
    focus();
    expect(action).toHaveBeenCalledTimes(0);
    after(MINUTE);
    expect(action).toHaveBeenCalledTimes(1); // the timer
    after(MINUTE);
    focus();
    expect(action).toHaveBeenCalledTimes(2);
    focus();
    expect(action).toHaveBeenCalledTimes(2); // the focus run moved the last run
    after(HOUR_MS);
    expect(action).toHaveBeenCalledTimes(3);
  });

  it.each([
    ['live', [1, 2, 3]],
    ['manual', [0, 0, 0]],
    ['daily', [0, 0, 0]],
  ])('%s on three focuses a minute apart runs %j times', (frequency, counts) => {
    const action = vi.fn();
    renderHook(() => useSyncFrequencyRefresh(frequency, action));
    for (const count of counts) {
      after(MINUTE);
      focus();
      expect(action).toHaveBeenCalledTimes(count);
    }
  });

  it('runs the latest action, restarts on a new frequency and stops at unmount', () => {
    const first = vi.fn();
    const second = vi.fn();
    const hook = renderHook(({ f, a }) => useSyncFrequencyRefresh(f, a), { initialProps: { f: 'live', a: first } });
    hook.rerender({ f: 'live', a: second });
    focus();
    expect([first.mock.calls.length, second.mock.calls.length]).toEqual([0, 1]);
    hook.rerender({ f: 'hourly', a: second });
    focus();
    expect(second).toHaveBeenCalledTimes(1);
    hook.unmount();
    after(2 * HOUR_MS);
    focus();
    expect(second).toHaveBeenCalledTimes(1);
  });
});

describe('the manual-refresh event', () => {
  it('reaches each mounted listener, the latest action, until unmount', () => {
    const seen: string[] = [];
    const hook = renderHook(({ a }) => useManualRefreshListener(a), { initialProps: { a: () => void seen.push('a') } });
    act(() => dispatchManualRefresh());
    hook.rerender({ a: () => void seen.push('b') });
    act(() => void window.dispatchEvent(new Event(MANUAL_REFRESH_EVENT)));
    hook.unmount();
    act(() => dispatchManualRefresh());
    expect(seen).toEqual(['a', 'b']);
  });
});

describe('useCurrency', () => {
  it('follows the language, the currency and the rate', () => {
    const { result } = renderHook(() => useCurrency());
    expect(result.current.formatCostPrecise(0.05)).toBe('$0.050000');
    act(() => useSettingsStore.setState({ language: 'nb', usdToNokRate: 10.5 }));
    expect(result.current).toMatchObject({ code: 'NOK', symbol: 'kr', isNok: true });
    expect(result.current.formatCostPrecise(0.2)).toBe('2.1000 kr');
    act(() => useSettingsStore.setState({ currency: 'usd' }));
    expect(result.current.formatCostPrecise(1234.5)).toBe('$1234.5000');
  });
});

describe('useCountUp', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
  });

  it('shows the first target at once, eases to a new one and lands on it', () => {
    const hook = renderHook(({ target }) => useCountUp(target, 1000), { initialProps: { target: 10 } });
    expect(hook.result.current).toBe(10);
    hook.rerender({ target: 110 });
    after(500);
    // Ease-out cubic at half time: 1 − 0.5³ = 0.875 of the way.
    expect(hook.result.current).toBeGreaterThan(90);
    expect(hook.result.current).toBeLessThan(110);
    after(600);
    expect(hook.result.current).toBe(110);
  });

  it('starts a new target from the value shown', () => {
    const hook = renderHook(({ target }) => useCountUp(target, 1000), { initialProps: { target: 0 } });
    hook.rerender({ target: 100 });
    after(500);
    const midway = hook.result.current;
    hook.rerender({ target: 0 });
    after(16);
    expect(hook.result.current).toBeLessThanOrEqual(midway);
    expect(hook.result.current).toBeGreaterThan(50);
    after(1100);
    expect(hook.result.current).toBe(0);
  });
});

describe('useLowBalanceToast', () => {
  it('notifies each drop in the interface language and remembers the level notified', () => {
    notifications.shown = [];
    resetSettings({ language: 'nb', lastToastedLowBalanceLevel: 'warn' });
    renderHook(() => useLowBalanceToast());
    const level = (l: 'ok' | 'warn' | 'critical' | 'empty') => act(() => useSettingsStore.getState().setLowBalanceLevel(l));
    level('warn');
    level('critical');
    level('warn');
    level('ok');
    level('warn');
    expect(notifications.shown.map(([title]) => title)).toEqual(['Saldoen er kritisk lav', 'Saldoen er lav']);
    expect(useSettingsStore.getState().lastToastedLowBalanceLevel).toBe('warn');
  });
});

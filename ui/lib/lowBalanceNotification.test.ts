import { afterEach, describe, expect, it, vi } from 'vitest';
import { lowBalanceDecision, showLowBalanceNotification, type LowBalanceDecision } from './lowBalanceNotification';
import type { LowBalanceLevel } from './settingsTypes';

describe('the low-balance levels over time', () => {
  it('ok → warn → critical → warn → empty → ok → warn notifies at warn, critical, empty and the last warn', () => {
    let last: LowBalanceLevel | null = null;
    const notified: string[] = [];
    for (const level of ['ok', 'warn', 'critical', 'warn', 'empty', 'ok', 'warn'] as const) {
      const d: LowBalanceDecision = lowBalanceDecision(level, last);
      if (d.kind === 'notify') {
        notified.push(d.level);
        last = d.level;
      } else if (d.kind === 'rearm') {
        last = 'ok';
      }
    }
    expect(notified).toEqual(['warn', 'critical', 'empty', 'warn']);
  });

  it.each([
    [null, 'warn', { kind: 'none' }],
    ['ok', null, { kind: 'none' }],
    ['ok', 'ok', { kind: 'none' }],
    ['ok', 'critical', { kind: 'rearm' }],
    ['warn', null, { kind: 'notify', level: 'warn' }],
    ['critical', 'critical', { kind: 'none' }],
    ['warn', 'empty', { kind: 'none' }],
  ] as const)('level %s after %s: %o', (level, last, decision) => {
    expect(lowBalanceDecision(level, last)).toEqual(decision);
  });
});

describe('showLowBalanceNotification', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  function stubNotification(permission: NotificationPermission, answer: NotificationPermission = permission) {
    const shown: unknown[][] = [];
    const Fake = Object.assign(
      function (this: unknown, ...args: unknown[]) {
        shown.push(args);
      },
      { permission, requestPermission: vi.fn(async () => answer) },
    );
    vi.stubGlobal('Notification', Fake);
    return { shown, Fake };
  }

  it('asks while undecided and shows the notification with the application icon', async () => {
    const { shown, Fake } = stubNotification('default', 'granted');
    await showLowBalanceNotification('Balance is low', 'Top up soon');
    expect(Fake.requestPermission).toHaveBeenCalled();
    expect(shown).toEqual([['Balance is low', { body: 'Top up soon', icon: '/icon.png' }]]);
  });

  it.each([
    ['a refusal', () => stubNotification('denied'), '[lowBalanceToast] notification permission:'],
    ['no API', () => vi.stubGlobal('Notification', undefined), '[lowBalanceToast] Notification API not available'],
  ])('logs %s and shows nothing', async (_what, arrange, logged) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    arrange();
    await showLowBalanceNotification('t', 'b');
    expect(warn.mock.calls[0]?.[0]).toBe(logged);
  });
});

// The frame's pure rules, one table each.
import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../test/memoryStorage';
import { balanceTone } from './balanceTone';
import { accountStatusNotice } from './banners/accountStatusNotice';
import { rateLimitSecondsLeft } from './banners/rateLimit';
import { welcomeName } from './banners/welcomeName';
import { readInitialDark, readInitialLanguage } from './storedAppearance';
import { shortcutAction } from './shortcuts';
import { isEntryActive, SIDEBAR_GROUP_ENTRIES } from './sidebarItems';

describe('the balance colour', () => {
  const levels = { lowBalanceCriticalUsd: 0.1, lowBalanceWarnUsd: 0.5 };
  const none = { lowBalanceCriticalUsd: null, lowBalanceWarnUsd: null };
  it.each([
    ['below critical', 0.05, 9, levels, 'danger'],
    ['exactly critical', 0.1, 9, levels, 'warning'],
    ['between the levels', 0.3, 9, levels, 'warning'],
    ['exactly the warning level', 0.5, 9, levels, 'success'],
    ['above both', 0.6, 0.01, levels, 'success'],
    ['no total: the balance counts', 0, 0.05, levels, 'danger'],
    ['no total, a zero balance', 0, 0, levels, 'danger'],
    ['money owed', 0, -2, levels, 'danger'],
    ['money owed without levels', 0, -2, none, 'danger'],
    ['no levels known', 0.01, 0, none, 'success'],
    ['only the critical level', 0.3, 0, { lowBalanceCriticalUsd: 0.1, lowBalanceWarnUsd: null }, 'success'],
  ] as const)('%s: total %s, balance %s → %s', (_what, total, balance, t, tone) => {
    expect(balanceTone(total, balance, t)).toBe(tone);
  });
});

describe('the sidebar marks the current page', () => {
  const entry = (id: string) =>
    Object.values(SIDEBAR_GROUP_ENTRIES)
      .flatMap((g) => g.entries)
      .find((e) => e.id === id)!;
  it.each([
    ['chat', '/chat', '', true],
    ['chat', '/chat/x', '', false],
    ['providers', '/settings/providers', '', true],
    ['providers', '/settings/providers/openai', '', true],
    ['providers', '/settings/providersx', '', false],
    ['reports', '/reports/klima', '', true],
    ['logs', '/logs/audit', '', true],
    ['billing', '/settings', '', true],
    ['billing', '/settings', '?tab=billing', true],
    ['billing', '/settings', '?tab=models', false],
    ['appearance', '/settings', '', false],
    ['appearance', '/settings', '?tab=appearance', true],
    ['appearance', '/settings/providers', '?tab=appearance', false],
    ['my-api-keys', '/my-api-keys', '', true],
  ])('%s on %s%s: %s', (id, pathname, search, active) => {
    expect(isEntryActive(entry(id), { pathname, search })).toBe(active);
  });
});

describe('the frame shortcuts', () => {
  const press = (key: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey', boolean>> = {}) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });
  it.each([
    ['Ctrl+N', press('n', { ctrlKey: true }), false, { kind: 'newConversation' }],
    ['Ctrl+N as a capital', press('N', { ctrlKey: true }), false, { kind: 'newConversation' }],
    ['the command key', press('3', { metaKey: true }), false, { kind: 'navigate', to: '/knowledge' }],
    ['Ctrl+5', press('5', { ctrlKey: true }), false, { kind: 'navigate', to: '/dashboard' }],
    ['Ctrl+6', press('6', { ctrlKey: true }), false, { kind: 'navigate', to: '/credit-balance' }],
    ['Ctrl+7', press('7', { ctrlKey: true }), false, null],
    ['Ctrl+3 while typing', press('3', { ctrlKey: true }), true, null],
    ['Ctrl+N while typing', press('n', { ctrlKey: true }), true, null],
    ['Ctrl+Shift+3', press('3', { ctrlKey: true, shiftKey: true }), false, null],
    ['Ctrl+Alt+1', press('1', { ctrlKey: true, altKey: true }), false, null],
    ['a digit alone', press('1'), false, null],
    ['Ctrl+Q', press('q', { ctrlKey: true }), false, { kind: 'exit' }],
    ['Ctrl+Q while typing', press('q', { ctrlKey: true }), true, { kind: 'exit' }],
  ])('%s', (_what, key, typing, action) => {
    expect(shortcutAction(key, typing)).toEqual(action);
  });
});

describe('small texts of the banners', () => {
  it.each([
    // 60 s set 59.2 s ago: 0.8 s left shows as 1.
    [{ retryAfterSec: 60, setAt: 1_000_000 }, 1_059_200, 1],
    [{ retryAfterSec: 60, setAt: 1_000_000 }, 1_060_000, 0],
    [{ retryAfterSec: 60, setAt: 1_000_000 }, 1_090_000, 0],
    [{ retryAfterSec: 7, setAt: 1_000_000 }, 1_000_000, 7],
  ])('rate limit %o at %s → %s s', (info, now, seconds) => {
    expect(rateLimitSecondsLeft(info, now)).toBe(seconds);
  });

  it.each([
    ['  Kari Nordmann ', 'kari@example.no', 'Kari Nordmann'],
    ['', 'kari@example.no', 'kari'],
    ['   ', 'ola@x', 'ola'],
    ['', '@x', ''],
    ['', '', ''],
  ])('greets %j / %j as %j', (name, email, greeting) => {
    expect(welcomeName(name, email)).toBe(greeting);
  });
});

describe('the stored settings read before the store', () => {
  const stored = (text: string | null) => {
    const s = new MemoryStorage();
    if (text !== null) s.setItem('ovd-settings', text);
    return s;
  };
  const unreadable = { getItem: () => { throw new Error('denied'); } };

  describe('readInitialLanguage', () => {
    it.each([
      ['no entry', null, 'en'],
      ['Norwegian inside state', '{"state":{"language":"nb"},"version":5}', 'nb'],
      ['English inside state', '{"state":{"language":"en"}}', 'en'],
      ['an unknown language', '{"state":{"language":"de"}}', 'en'],
      ['the language outside state', '{"language":"nb"}', 'en'],
      ['broken JSON', '{"state":', 'en'],
      ['null', 'null', 'en'],
    ])('%s → %s', (_what, text, language) => {
      expect(readInitialLanguage(stored(text))).toBe(language);
    });

    it('answers "en" when the storage cannot be read', () => {
      expect(readInitialLanguage(unreadable)).toBe('en');
    });
  });

  describe('readInitialDark', () => {
    // As the settings store hydrates its theme: the stored one when there is one, else dark.
    it.each([
      ['no entry', null, true],
      ['dark inside state', '{"state":{"theme":"dark"},"version":5}', true],
      ['light inside state', '{"state":{"theme":"light"},"version":5}', false],
      ['a state without a theme', '{"state":{"language":"nb"}}', true],
      ['the theme outside state', '{"theme":"light"}', true],
      ['broken JSON', '{"state":', true],
    ])('%s → dark %s', (_what, text, dark) => {
      expect(readInitialDark(stored(text))).toBe(dark);
    });

    it('opens dark when the storage cannot be read', () => {
      expect(readInitialDark(unreadable)).toBe(true);
    });
  });
});

describe('the account status banner', () => {
  const t = {
    newAccountAgeDays: 30,
    newAccountSuspendUsd: 10,
    newAccountSuspendDays: 7,
    estAccountSuspendUsd: 50,
    estAccountSuspendDays: 30,
    estAccountCollectUsd: 200,
    estAccountCollectDays: 90,
  };
  const status = (s: Partial<{ accountAgeDays: number; arrearsUsd: number; suspended: boolean; inCollections: boolean }>) => ({
    accountAgeDays: 400,
    arrearsUsd: 0,
    suspended: false,
    inCollections: false,
    bonusGrants: [],
    fetchedAt: 0,
    ...s,
  });
  it.each([
    ['nothing owed', status({}), null],
    ['established, arrears 5 of a 50 suspension', status({ arrearsUsd: 5 }), null],
    ['established, arrears 30', status({ arrearsUsd: 30 }), ['warn', 'billing.suspension.estWarnTitle', 50, 30]],
    ['established, exactly half', status({ arrearsUsd: 25 }), ['warn', 'billing.suspension.estWarnTitle', 50, 30]],
    ['new, arrears 5 of a 10 suspension', status({ accountAgeDays: 3, arrearsUsd: 5 }), ['warn', 'billing.suspension.newWarnTitle', 10, 7]],
    ['new, suspended', status({ accountAgeDays: 29, suspended: true }), ['suspended', 'billing.suspension.newSuspendedTitle', 10, 7]],
    ['established, suspended', status({ accountAgeDays: 30, suspended: true }), ['suspended', 'billing.suspension.estSuspendedTitle', 50, 30]],
    ['collections before suspension', status({ suspended: true, inCollections: true, arrearsUsd: 1 }), ['collections', 'billing.suspension.estCollectTitle', 200, 90]],
  ] as const)('%s', (_what, s, expected) => {
    const notice = accountStatusNotice(s, t);
    expect(notice && [notice.severity, notice.titleKey, notice.amountUsd, notice.days]).toEqual(expected);
  });

  it('shows nothing without a status', () => {
    expect(accountStatusNotice(null, t)).toBeNull();
  });
});

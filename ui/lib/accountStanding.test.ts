// The agent status the pages show, the administrator flag of the ID token's
// roles and the profile's credit bar.
import { describe, expect, it } from 'vitest';
import { creditBar, effectiveAgentStatus, isAdministrator, type CreditBar } from './accountStanding';
import type { AgentApplicationStatus } from './settingsTypes';

describe('effectiveAgentStatus', () => {
  it.each<[boolean, AgentApplicationStatus, AgentApplicationStatus]>([
    [false, 'none', 'none'],
    [false, 'pending', 'pending'],
    [false, 'approved', 'approved'],
    [false, 'rejected', 'rejected'],
    [true, 'none', 'approved'],
    [true, 'pending', 'approved'],
    [true, 'rejected', 'approved'],
  ])('isAgent %s with the application %s shows %s', (isAgent, status, shown) => {
    expect(effectiveAgentStatus(isAgent, status)).toBe(shown);
  });
});

describe('isAdministrator', () => {
  it.each<[string, Record<string, unknown> | null, boolean]>([
    ['no claims', null, false],
    ['no roles claim', { sub: 'u' }, false],
    ['only the role user', { roles: ['user'] }, false],
    ['the single text Admin', { roles: 'Admin' }, true],
    ['systemadmin in a list', { roles: ['customer', 'systemadmin'] }, true],
    ['SYSTEMADMIN in capitals', { roles: ['SYSTEMADMIN'] }, true],
    ['a role that only contains admin', { roles: ['administrator', 'admins', 'tenant-admin'] }, false],
    ['admin with spaces around it', { roles: [' admin '] }, false],
    ['roles as an object', { roles: { admin: true } }, false],
    ['roles as a number', { roles: 1 }, false],
    ['non-text elements beside admin', { roles: [null, 7, { name: 'admin' }, 'admin'] }, true],
    ['an empty list', { roles: [] }, false],
  ])('%s', (_what, claims, expected) => {
    expect(isAdministrator(claims)).toBe(expected);
  });
});

describe('creditBar', () => {
  it.each<[number, CreditBar]>([
    [25, { tone: 'success', widthPct: 100 }],
    [20, { tone: 'success', widthPct: 100 }],
    [5, { tone: 'success', widthPct: 25 }],
    [4.99, { tone: 'warning', widthPct: 24.95 }],
    [1, { tone: 'warning', widthPct: 5 }],
    [0.99, { tone: 'danger', widthPct: 4.95 }],
    [0.5, { tone: 'danger', widthPct: 2.5 }],
    [0, { tone: 'danger', widthPct: 0 }],
    [-3, { tone: 'danger', widthPct: 0 }],
    [Number.NaN, { tone: 'danger', widthPct: 0 }],
  ])('a balance of %s', (balance, bar) => {
    const got = creditBar(balance);
    expect(got.tone).toBe(bar.tone);
    expect(got.widthPct).toBeCloseTo(bar.widthPct, 10);
  });
});

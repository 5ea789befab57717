// The billing pages' pure rules: the balance's level, text, alert and bar;
// what is refundable; the discount as shown; the text of a failed top-up
// save; the usage summary's figures and fallbacks; the history's last day
// on either side of UTC.
import { afterEach, describe, expect, it } from 'vitest';
import { translate } from '../../i18n/translations';
import type { BillingHistory, UsageEntry } from '../dashboardTypes';
import { autoTopupFailureText, readAutoTopupState, type SaveAutoTopupResult } from './autoTopup';
import {
  balanceAlertKind,
  balanceBarPercent,
  balanceBarScale,
  balanceLevel,
  balanceLevelTextKey,
  formatDiscountPct,
  type BalanceLevel,
} from './balance';
import { creditHistoryEnd, usageSummaryFigures } from './creditHistory';
import { refundableUsd } from './refund';

describe('the balance level', () => {
  it.each<[string, number, number | null, number | null, BalanceLevel, string, 'empty' | 'critical' | null]>([
    ['no levels, empty', 0, null, null, 'normal', 'Balance is empty', null],
    ['no levels, some', 3, null, null, 'normal', 'Balance OK', null],
    ['below 0, whatever the levels', -2, null, null, 'critical', 'Balance is empty', 'empty'],
    ['under the critical level', 0.5, 1, null, 'critical', 'Critical balance — top up soon', 'critical'],
    ['empty with a critical level', 0, 1, null, 'critical', 'Balance is empty', 'empty'],
    ['at the critical level, no warn level', 1, 1, null, 'normal', 'Balance OK', null],
    ['at the critical level, under the warn level', 1, 1, 5, 'low', 'Low balance', null],
    ['just under the warn level', 4.99, 1, 5, 'low', 'Low balance', null],
    ['at the warn level', 5, 1, 5, 'normal', 'Balance OK', null],
    ['a warn level alone', 2, null, 5, 'normal', 'Balance OK', null],
  ])('%s', (_, balance, critical, warn, level, text, alert) => {
    expect(balanceLevel(balance, critical, warn)).toBe(level);
    expect(translate('en', balanceLevelTextKey(balance, level))).toBe(text);
    expect(balanceAlertKind(balance, level)).toBe(alert);
  });
});

describe('the balance bar', () => {
  it.each([
    [5, 10, 50],
    [50, 100, 50],
    [500, 1000, 50],
    [1500, 1000, 100],
    [10, 10, 100],
    [10.5, 100, 10.5],
    [100.5, 1000, 10.05],
    [0, 10, 0],
    [-2, 10, 0],
  ])('a balance of %d fills the scale of %d to %d %%', (balance, scale, percent) => {
    expect(balanceBarScale(balance)).toBe(scale);
    expect(balanceBarPercent(balance)).toBeCloseTo(percent, 10);
  });
});

describe('the refundable amount', () => {
  it.each([
    [3, 3, 0],
    [3, 1, 2],
    [25, 5, 20],
    [1, 4, 0],
    [-2, 0, 0],
  ])('a balance of %d with a bonus of %d refunds %d', (balance, bonus, refundable) => {
    expect(refundableUsd(balance, bonus)).toBe(refundable);
  });
});

describe('the enterprise discount', () => {
  it.each([
    [12.5, 'en-US', '−12.5%'],
    [12.34567, 'en-US', '−12.3457%'],
    [10, 'en-US', '−10%'],
    [0.00004, 'en-US', '−0%'],
    [33.33333333, 'en-US', '−33.3333%'],
    [12.5, 'nb-NO', '−12,5%'],
    [10, 'nb-NO', '−10%'],
  ])('%d in %s shows as %s', (pct, locale, text) => {
    expect(formatDiscountPct(pct, locale)).toBe(text);
  });
});

describe('a failed automatic top-up save', () => {
  const t = (key: Parameters<typeof translate>[1]) => translate('en', key);
  it.each<[string, SaveAutoTopupResult, string]>([
    ['no stored payment method, before everything', { ok: false, status: 401, error: 'no_prior_purchase', message: 'x' }, 'You must make a manual top-up first so we have a stored payment method.'],
    ['no sign-in', { ok: false, status: 0, error: 'no_token' }, 'Session expired. Sign in again and retry.'],
    ['401, before 404 and the message', { ok: false, status: 401, message: 'expired' }, 'Session expired. Sign in again and retry.'],
    ['404', { ok: false, status: 404, message: 'not here' }, 'Auto top-up is not yet available on the server. Try again later.'],
    ['no connection, queued', { ok: false, status: 0, error: 'network_queued' }, 'No connection to OrvaCo. Check your network and retry.'],
    ['a rejected save', { ok: false, status: 0, error: 'network' }, 'No connection to OrvaCo. Check your network and retry.'],
    ['the server’s message', { ok: false, status: 503, error: 'down', message: 'Maintenance until noon' }, 'Maintenance until noon'],
    ['an empty message', { ok: false, status: 503, message: '' }, 'Could not save automatic top-up (HTTP 503)'],
    ['nothing else', { ok: false, status: 409, error: 'conflict' }, 'Could not save automatic top-up (HTTP 409)'],
  ])('%s', (_, result, text) => {
    expect(autoTopupFailureText(result, t)).toBe(text);
  });

  it('reads the state from either spelling, with 0 and null for what is missing', () => {
    expect(readAutoTopupState({ Enabled: true, TriggerUsd: 7, LastPurchaseUsd: 20 })).toEqual({ enabled: true, triggerUsd: 7, lastPurchaseUsd: 20 });
    expect(readAutoTopupState({ enabled: 'yes', trigger_usd: '5' })).toEqual({ enabled: false, triggerUsd: 0, lastPurchaseUsd: null });
    expect(readAutoTopupState([])).toBeNull();
  });
});

function entry(sent: number, out: number): UsageEntry {
  return {
    timestamp: '2026-05-01T10:00:00Z',
    provider: 'openai',
    model: 'gpt-4o',
    tokens_input_sent: sent,
    tokens_output: out,
    tokens_input_saved: 0,
    customer_charge_usd: 0,
    gross_savings_usd: 0,
    customer_savings_usd: 0,
    orvaco_profit_usd: 0,
    balance_after_usd: 0,
  };
}

function history(totalRequests: number, totalSpentUsd: number, totalTokensUsed: number, entries: UsageEntry[] = []): BillingHistory {
  return {
    entries,
    summary: {
      totalSpentUsd,
      totalSavingsUsd: 0,
      totalCustomerSavingsUsd: 0,
      totalOrvacoProfitUsd: 0,
      totalTokensSaved: 0,
      totalTokensUsed,
      totalRequests,
    },
  };
}

describe('the usage summary', () => {
  it.each([
    ['no history: local conversations and tokens, no money', null, { requests: 3, totalSpentUsd: null, tokensUsed: 1234, avgCostUsd: null }],
    ['the history’s totals', history(4, 2, 900), { requests: 4, totalSpentUsd: 2, tokensUsed: 900, avgCostUsd: 0.5 }],
    ['tokens from the entries', history(2, 1, 0, [entry(100, 20), entry(5, 1)]), { requests: 2, totalSpentUsd: 1, tokensUsed: 126, avgCostUsd: 0.5 }],
    ['tokens from the local record', history(2, 1, 0, [entry(0, 0)]), { requests: 2, totalSpentUsd: 1, tokensUsed: 1234, avgCostUsd: 0.5 }],
    ['an empty history: no requests, no average', history(0, 0, 0), { requests: 0, totalSpentUsd: 0, tokensUsed: 1234, avgCostUsd: null }],
  ] as const)('%s', (_, h, figures) => {
    expect(usageSummaryFigures(h, 3, 1234)).toEqual(figures);
  });
});

describe('the history’s last day', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it.each([
    ['Asia/Tokyo', '2026-05-01T16:30:00Z', '2026-05-02'],
    ['Asia/Tokyo', '2026-05-01T10:00:00Z', '2026-05-01'],
    ['America/Los_Angeles', '2026-05-01T03:00:00Z', '2026-05-01'],
    ['UTC', '2026-12-31T23:59:59Z', '2026-12-31'],
  ])('in %s at %s is %s: the later of the UTC and the local date', (tz, now, day) => {
    process.env.TZ = tz;
    expect(creditHistoryEnd(new Date(now))).toBe(day);
  });
});

// The analytics figures' rules: the plateau and savings of the scaling
// proof, the totals with their local fallbacks and warnings, compression
// over time and the most active conversations.
import { describe, expect, it } from 'vitest';
import type { BillingHistory, UsageSummary } from '../../lib/dashboardTypes';
import type { Conversation, Message } from '../../lib/chatTypes';
import {
  analyticsTotals,
  averageRecall,
  compressionOverTime,
  conversationLabel,
  messagesOfPeriod,
  periodRange,
  topConversations,
} from './analyticsFigures';
import { contextAxisTick, contextAxisTicks, scalingProof } from './scalingProof';

const points = (memory: number[]) => memory.map((m, i) => ({ turn: (i + 1) * 2, memory: m }));

describe('scalingProof', () => {
  it.each([
    ['the window at i = 4 holds after the one at i = 3 fails', [1000, 1900, 2600, 2700, 2750, 2720], 5, 55],
    ['three points never give a plateau', [1000, 1000, 1000], null, 67],
    ['the first three points are not a window of their own', [1000, 1000, 1000, 5000], null, 0],
    ['a flat start plateaus at the fourth point', [500, 1000, 1000, 1000], 4, 50],
    ['no window within 10 % of its mean', [100, 200, 400, 800, 1600], null, 0],
    ['a single point', [1200], null, 0],
  ])('%s', (_case, memory, plateau, pct) => {
    const proof = scalingProof(points(memory));
    expect(proof.plateauTurn).toBe(plateau);
    expect(proof.savingsPct).toBe(pct);
  });

  it('numbers the points from 1 in turn order and projects the first context', () => {
    const proof = scalingProof([
      { turn: 9, memory: 2720 },
      { turn: 1, memory: 0 },
      { turn: 4, memory: 300 },
    ]);
    // A first context of 0 projects from 1.
    expect(proof.points).toEqual([
      { turn: 1, yours: 0, without: 1 },
      { turn: 2, yours: 300, without: 2 },
      { turn: 3, yours: 2720, without: 3 },
    ]);
    expect(proof.savingsPct).toBe(0);
    expect(scalingProof([]).points).toEqual([]);
    expect(scalingProof(points([1000, 1900, 2600, 2700, 2750, 2720])).points.at(-1)).toEqual({ turn: 6, yours: 2720, without: 6000 });
  });

  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1k'],
    [2500, '3k'],
    [12_345, '12k'],
  ])('the context axis writes %d as %s', (v, tick) => {
    expect(contextAxisTick(v)).toBe(tick);
  });

  // Left to the chart library, a context up to 2,200 had its ticks at 0, 550, 1,100, 1,650 and 2,200.
  it.each([
    [0, ['0']],
    [Number.NaN, ['0']],
    [450, ['0', '100', '200', '300', '400', '500']],
    [800, ['0', '200', '400', '600', '800']],
    [1000, ['0', '200', '400', '600', '800', '1k']],
    [1200, ['0', '1k', '2k']],
    [2200, ['0', '1k', '2k', '3k']],
    [6000, ['0', '2k', '4k', '6k']],
    [23_000, ['0', '5k', '10k', '15k', '20k', '25k']],
  ])('the context axis up to %d reads %j, each tick once', (max, labels) => {
    const ticks = contextAxisTicks(max);
    expect(ticks.map(contextAxisTick)).toEqual(labels);
    if (max > 0) expect(ticks.at(-1)).toBeGreaterThanOrEqual(max);
  });
});

const NOW = Date.parse('2026-11-30T12:00:00Z');
const DAY = 86_400_000;

function message(over: Partial<Message>): Message {
  return { id: crypto.randomUUID(), convId: 'c1', role: 'assistant', content: '', ts: new Date(NOW).toISOString(), ...over };
}

function history(summary: Partial<UsageSummary>): BillingHistory {
  return {
    entries: [],
    summary: {
      totalSpentUsd: 0,
      totalSavingsUsd: 0,
      totalCustomerSavingsUsd: 0,
      totalOrvacoProfitUsd: 0,
      totalTokensSaved: 0,
      totalTokensUsed: 0,
      totalRequests: 0,
      ...summary,
    },
  };
}

describe('the period', () => {
  it('asks for UTC dates and takes the messages of its last days', () => {
    expect(periodRange('7d', NOW)).toEqual({ from: '2026-11-23', to: '2026-11-30' });
    expect(periodRange('all', Date.parse('2026-11-30T23:30:00-01:00'))).toEqual({ from: '2025-12-01', to: '2026-12-01' });
    const recent = message({ ts: new Date(NOW - 6 * DAY).toISOString() });
    const older = message({ ts: new Date(NOW - 8 * DAY).toISOString() });
    const undated = message({ ts: 'yesterday' });
    expect(messagesOfPeriod([recent, older, undated], '7d', NOW)).toEqual([recent]);
    expect(messagesOfPeriod([recent, older, undated], '30d', NOW)).toEqual([recent, older]);
    expect(messagesOfPeriod([recent, older, undated], 'all', NOW)).toHaveLength(3);
  });
});

describe('analyticsTotals', () => {
  const local = [
    message({ tokensSaved: 300, customerCharge: 0.1, customerSavings: 0.3, orvacoProfit: 0.2, costWithoutOrva: 1, costWithOrva: 0.5 }),
    message({ tokensSaved: 200, customerCharge: 0.05, costWithoutOrva: 0.4 }),
    message({ role: 'user' }),
  ];

  it.each([
    [
      'without a history, the local sums, gross from the costs when no gross savings are stored',
      null,
      { tokensSaved: 500, grossSavingsUsd: 0.5, totalSpentUsd: 0.15000000000000002, customerSavingsUsd: 0.3, orvacoShareUsd: 0.2 },
    ],
    [
      'a history gives spent and gross even at 0, the rest only above 0',
      history({ totalTokensSaved: 0, totalSavingsUsd: 0, totalSpentUsd: 0, totalCustomerSavingsUsd: 0, totalOrvacoProfitUsd: 0 }),
      { tokensSaved: 500, grossSavingsUsd: 0, totalSpentUsd: 0, customerSavingsUsd: 0.3, orvacoShareUsd: 0.2 },
    ],
    [
      'a history with figures wins over the local sums',
      history({ totalTokensSaved: 9000, totalSavingsUsd: 5, totalSpentUsd: 2, totalCustomerSavingsUsd: 3, totalOrvacoProfitUsd: 2 }),
      { tokensSaved: 9000, grossSavingsUsd: 5, totalSpentUsd: 2, customerSavingsUsd: 3, orvacoShareUsd: 2 },
    ],
  ])('%s', (_case, h, expected) => {
    expect(analyticsTotals(h, local)).toMatchObject(expected);
  });

  it('warns of a server zero against local savings, the server flags and a split that drifts', () => {
    expect(analyticsTotals(history({ totalTokensSaved: 0 }), local).warnings).toEqual([
      '[analytics] the server reports 0 tokens saved; showing the local sum of 500',
    ]);
    const flagged = history({
      totalTokensSaved: 1,
      totalSavingsUsd: 1,
      totalCustomerSavingsUsd: 0.6,
      totalOrvacoProfitUsd: 0.45,
      integrity: { sum_ok: false, tokens_ok: false },
    });
    expect(analyticsTotals(flagged, []).warnings).toEqual([
      '[analytics] the server reports a sum-invariant violation: sum_drift_usd=unknown',
      '[analytics] the server reports a token-invariant violation: savings above 0 but no tokens saved',
      '[analytics] split-invariant drift: customer 0.6 + OrvaCo 0.45 = 1.05 against gross 1, drift $0.050000',
    ]);
    // Drift within a cent is rounding, not a fault.
    const withinCent = history({ totalTokensSaved: 1, totalSavingsUsd: 1, totalCustomerSavingsUsd: 0.6, totalOrvacoProfitUsd: 0.405, integrity: { sum_ok: true, sum_drift_usd: 0.005 } });
    expect(analyticsTotals(withinCent, []).warnings).toEqual([]);
  });
});

describe('per answer', () => {
  it('averages the recall over the answers', () => {
    expect(averageRecall([])).toBe('0.0');
    expect(averageRecall([message({ recallCount: 2 }), message({}), message({ role: 'user', recallCount: 9 }), message({ recallCount: 2 })])).toBe('1.3');
  });

  it('plots the compression in time order, fractions as percentages, held to 0..99', () => {
    const answers = [
      message({ compressionRatio: 250, ts: '2026-11-30T10:03:00Z' }),
      message({ compressionRatio: 0.42, ts: '2026-11-30T10:01:00Z' }),
      message({ compressionRatio: 42, ts: '2026-11-30T10:02:00Z' }),
      message({ compressionRatio: 1, ts: '2026-11-30T10:04:00Z' }),
      message({ compressionRatio: 0, ts: '2026-11-30T10:00:00Z' }),
      message({ role: 'user', compressionRatio: 0.5 }),
    ];
    const memory = [{ turn: 2, memory: 10, compressionRatio: 0.6 }];
    expect(compressionOverTime(answers, memory, 'all')).toEqual([
      { n: 1, ratio: 42 },
      { n: 2, ratio: 42 },
      { n: 3, ratio: 99 },
      { n: 4, ratio: 99 },
    ]);
  });

  it('falls back to the memory chart in "all" only, its ratios as they are', () => {
    const memory = [
      { turn: 3, memory: 10, compressionRatio: 0.6 },
      { turn: 1, memory: 10 },
    ];
    expect(compressionOverTime([], memory, 'all')).toEqual([
      { n: 1, ratio: 0 },
      { n: 2, ratio: 0.6 },
    ]);
    expect(compressionOverTime([], memory, '30d')).toEqual([]);
  });
});

describe('topConversations', () => {
  it.each([
    ['Eighteen chars ok!', 'Eighteen chars ok!'],
    ['Nineteen chars long', 'Nineteen chars l…'],
    ['', ''],
  ])('labels %j as %j', (title, label) => {
    expect(conversationLabel(title)).toBe(label);
  });

  it('counts the loaded messages per conversation, most first, ties in store order, five at most', () => {
    const conversation = (id: string): Conversation => ({ id, title: `Conversation ${id}`, createdAt: '', updatedAt: '' });
    const conversations = ['a', 'b', 'c', 'd', 'e', 'f'].map(conversation);
    const messages = [...'bbbccdd'].map((convId) => message({ convId }));
    expect(topConversations(conversations, messages).map((c) => [c.id, c.messages])).toEqual([
      ['b', 3],
      ['c', 2],
      ['d', 2],
      ['a', 0],
      ['e', 0],
    ]);
  });
});

// The per-model and compression reports' figures over a real database
// holding two users' rows.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { freshPage } from '../../test/page';
import { answer, insertRows, signIn } from '../../test/rows';
import { interceptTransport, startTestHost, type TestHost } from '../../test/testHost';
import { currencyFormat } from '../money';
import { modelUsageCells, providerOfModel } from './modelsReport';
import { EMPTY_COMPRESSION_DATA, formatCompressionCard, formatRatioPercent, memoriesPerTurn, netSavedUsd, topKeywords } from './trelmReport';

let host: TestHost;
let raw: Awaited<ReturnType<Awaited<ReturnType<typeof freshPage>>['raw']>>;
let models: typeof import('./modelsReport');
let trelm: typeof import('./trelmReport');

const ts = (i: number) => new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();
const model = (id: string, provider: string) => ({
  id,
  name: id,
  provider,
  provider_key: provider,
  input_price_per_1k: 0,
  output_price_per_1k: 0,
  updated_at: ts(0),
});

beforeAll(async () => {
  host = await startTestHost();
  const page = await freshPage(host);
  await page.db.getDb();
  raw = await page.raw();
  [models, trelm] = await Promise.all([import('./modelsReport'), import('./trelmReport')]);
  await insertRows(raw, 'conversations', [{ id: 'c1', title: 't', created_at: ts(0), updated_at: ts(0), user_id: 'alice' }]);
  await insertRows(raw, 'models', [model('claude-3-5', 'anthropic'), model('claude-3-5-sonnet', 'anthropic-sonnet'), model('gpt-4o', 'openai')]);
  await insertRows(raw, 'messages', [
    answer('a1', 'alice', ts(1), {
      model_used: 'claude-3-5-sonnet-20241022',
      compressed_tokens: 300,
      customer_charge: 0.5,
      customer_savings: 0.25,
      compression_ratio: 0.4,
      tokens_saved: 900,
      tokens_saved_customer: 540,
      tokens_saved_orvaco: 360,
      recall_count: 2,
      recall_keywords: '["alpha","beta"]',
      listprice_usd: 2,
      cost_without_orva: 99,
    }),
    answer('a2', 'alice', ts(2), {
      model_used: 'claude-3-5-sonnet-20241022',
      compressed_tokens: 100,
      customer_charge: 0.25,
      compression_ratio: 60,
      tokens_saved: 100,
      recall_count: 4,
      recall_keywords: 'alpha, gamma',
      listprice_usd: null,
      cost_without_orva: 1.5,
    }),
    answer('a3', 'alice', ts(3), { model_used: 'mistral-large', compressed_tokens: 50, compression_ratio: 0, recall_count: 0 }),
    answer('a4', 'alice', ts(4), { model_used: '', compressed_tokens: 7 }),
    answer('a5', 'alice', ts(5), { model_used: 'gpt-4o', compressed_tokens: 10, compression_ratio: 0 }),
    { ...answer('u1', 'alice', ts(6), { model_used: 'gpt-4o', recall_keywords: '["delta"]', compression_ratio: 0.99 }), role: 'user' },
    answer('b1', 'bob', ts(7), { model_used: 'gpt-4o', compressed_tokens: 1000, tokens_saved: 5000, recall_keywords: '["secret"]', compression_ratio: 0.9 }),
  ]);
  await signIn(raw, 'alice');
});
afterAll(() => host.stop());

describe('the per-model report', () => {
  it("groups the user's answers by model with provider and share", async () => {
    expect(await models.loadModelUsage()).toEqual([
      { model: 'claude-3-5-sonnet-20241022', provider: 'anthropic-sonnet', requestCount: 2, tokens: 400, spentUsd: 0.75, savingsUsd: 0.25, sharePct: 50 },
      expect.objectContaining({ requestCount: 1, sharePct: 25 }),
      expect.objectContaining({ requestCount: 1, sharePct: 25 }),
    ]);
    const rows = await models.loadModelUsage();
    expect(rows.find((r) => r.model === 'mistral-large')).toMatchObject({ provider: '—', tokens: 50 });
    expect(rows.find((r) => r.model === 'gpt-4o')).toMatchObject({ provider: 'openai', tokens: 10 });
  });

  it('writes a row as the view and the PDF show it', () => {
    const row = { model: 'm', provider: 'p', requestCount: 1234, tokens: 5678901, spentUsd: 1.5, savingsUsd: 0.25, sharePct: 33.333 };
    const usd = currencyFormat({ currency: 'usd', language: 'en', usdToNokRate: 10 }).formatCostPrecise;
    expect(modelUsageCells(row, 'en', usd)).toEqual(['m', 'p', '1,234', '5,678,901', '$1.5000', '$0.250000', '33.3 %']);
    expect(modelUsageCells(row, 'nb', usd).slice(2, 4)).toEqual(['1\u00a0234', '5\u00a0678\u00a0901']);
    expect(modelUsageCells(row, 'nb', usd)[6]).toBe('33,3 %');
  });

  it.each([
    ['gpt-4o', 'openai'],
    ['gpt-4o-mini', 'openai'],
    ['claude-3-5-sonnet-20241022', 'anthropic-sonnet'],
    ['claude-3-5-haiku', 'anthropic'],
    ['claude', '—'],
    ['', '—'],
  ])('takes the provider of %j from the longest matching id: %j', (id, provider) => {
    const catalogue = [
      { id: 'claude-3-5', provider: 'anthropic' },
      { id: 'claude-3-5-sonnet', provider: 'anthropic-sonnet' },
      { id: 'gpt-4o', provider: 'openai' },
    ];
    expect(providerOfModel(id, catalogue)).toBe(provider);
  });
});

describe('the compression report', () => {
  // The keywords of the newest answers come first in the planner's index
  // walk; the tie order must still be the order in time.
  it("sums the user's answers, a stored percentage read as a fraction and a 0 ratio left out", async () => {
    const d = await trelm.loadCompressionData();
    expect(d).toEqual({
      compressionAvg: expect.closeTo(0.5, 10),
      compressionBest: 0.6,
      tokensSavedTotal: 1000,
      tokensSavedYou: 540,
      tokensSavedOrvaco: 360,
      recallTotal: 6,
      recallTurns: 2,
      roiBaselineUsd: 3.5,
      roiWithOrvaUsd: 0.75,
      topKeywords: [
        { keyword: 'alpha', count: 2 },
        { keyword: 'beta', count: 1 },
        { keyword: 'gamma', count: 1 },
        { keyword: 'delta', count: 1 },
      ],
    });
    expect([formatRatioPercent(d.compressionAvg), formatCompressionCard(d.compressionAvg)]).toEqual(['50%', '50%']);
    expect([formatRatioPercent(d.compressionBest), formatCompressionCard(d.compressionBest)]).toEqual(['60%', '60%']);
    expect(memoriesPerTurn(d)).toBe(3);
    expect(netSavedUsd(d)).toBe(2.75);
  });

  it('counts the top 10 keywords, ties in order of first appearance', () => {
    const stored = ['["k1","k2"]', 'k3, k2', null, '', '["k4","k5","k6","k7","k8","k9","k10","k11"]', '[broken', '[" k1 ",""]'];
    expect(topKeywords(stored)).toEqual([
      { keyword: 'k1', count: 2 },
      { keyword: 'k2', count: 2 },
      ...['k3', 'k4', 'k5', 'k6', 'k7', 'k8', 'k9', 'k10'].map((keyword) => ({ keyword, count: 1 })),
    ]);
    expect(topKeywords(['[broken'])).toEqual([{ keyword: '[broken', count: 1 }]);
    // A list stored by several answers counts once per answer.
    expect(topKeywords(['a, b', '["c"]'], [2, 3])).toEqual([
      { keyword: 'c', count: 3 },
      { keyword: 'a', count: 2 },
      { keyword: 'b', count: 2 },
    ]);
  });

  it('counts a list stored by several answers once per answer, ties in order of the first answer', async () => {
    await insertRows(raw, 'messages', [
      answer('c1', 'carol', ts(10), { recall_keywords: 'x, y' }),
      answer('c2', 'carol', ts(11), { recall_keywords: '["z"]' }),
      answer('c3', 'carol', ts(12), { recall_keywords: 'x, y' }),
      answer('c4', 'carol', ts(13), { recall_keywords: '["z","w"]' }),
      answer('c5', 'carol', ts(14), { recall_keywords: '["z"]' }),
    ]);
    await signIn(raw, 'carol');
    try {
      expect((await trelm.loadCompressionData()).topKeywords).toEqual([
        { keyword: 'z', count: 3 },
        { keyword: 'x', count: 2 },
        { keyword: 'y', count: 2 },
        { keyword: 'w', count: 1 },
      ]);
    } finally {
      await raw.execute("DELETE FROM messages WHERE user_id = 'carol'");
      await signIn(raw, 'alice');
    }
  });

  it.each([
    [0, '—', '—'],
    [-0.2, '—', '0%'],
    [Number.NaN, '—', 'NaN%'],
    [0.004, '0%', '0%'],
    [0.426, '43%', '43%'],
    [1, '100%', '99%'],
    [42, '42%', '99%'],
  ])('ratio %s reads %s in the PDF and %s on the card', (v, pdf, card) => {
    expect(formatRatioPercent(v)).toBe(pdf);
    if (!Number.isNaN(v)) expect(formatCompressionCard(v)).toBe(card);
  });

  it('derives 0 without recall turns and never a negative saving', () => {
    expect(memoriesPerTurn(EMPTY_COMPRESSION_DATA)).toBe(0);
    expect(netSavedUsd({ ...EMPTY_COMPRESSION_DATA, roiBaselineUsd: 1, roiWithOrvaUsd: 3 })).toBe(0);
  });
});

describe('nobody signed in', () => {
  it('gives no rows, zero figures and no keywords', async () => {
    await signIn(raw, '');
    try {
      expect(await models.loadModelUsage()).toEqual([]);
      expect(await trelm.loadCompressionData()).toEqual(EMPTY_COMPRESSION_DATA);
    } finally {
      await signIn(raw, 'alice');
    }
  });
});

describe('the query plans', () => {
  it('read the report sums, the running totals and the keywords from their indexes, never the table', async () => {
    const statements: { query: string; values: unknown[] }[] = [];
    const page = await freshPage(
      interceptTransport(host, (cmd, a) => {
        if (cmd === 'plugin:sql|select' && /FROM messages/.test(String(a.query))) {
          statements.push({ query: String(a.query), values: a.values as unknown[] });
        }
      }),
    );
    await page.db.getDb();
    const [m, t] = await Promise.all([import('./modelsReport'), import('./trelmReport')]);
    await m.loadModelUsage();
    await t.loadCompressionData();
    await page.persistence.loadTotalSavings();
    await page.persistence.loadTotalTokensUsed();
    const plans = await Promise.all(
      statements.map(async (s) =>
        (await raw.select<{ detail: string }>(`EXPLAIN QUERY PLAN ${s.query}`, s.values as never[])).map((r) => r.detail).join('; '),
      ),
    );
    expect(plans).toEqual([
      expect.stringMatching(/^SEARCH m USING COVERING INDEX idx_messages_user_role_usage \(user_id=\? AND role=\? AND model_used>\?\)/),
      expect.stringMatching(/^SEARCH messages USING COVERING INDEX idx_messages_user_role_usage \(user_id=\? AND role=\?\)$/),
      expect.stringMatching(/^SEARCH messages USING COVERING INDEX idx_messages_user_recall_keywords \(user_id=\?/),
      'SEARCH messages USING COVERING INDEX idx_messages_user_role_usage (user_id=?)',
      expect.stringMatching(/^SEARCH messages USING COVERING INDEX idx_messages_user_role_usage \(user_id=\? AND role=\?\)/),
    ]);
    expect(plans.join('\n')).not.toMatch(/TEMP B-TREE FOR GROUP BY|SCAN/);
  });
});

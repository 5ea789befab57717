// The repository and audit log over the real schema: mapping of records,
// scoping to the signed-in user, and the wipe.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startTestHost, type TestHost } from '../../test/testHost';
import { freshPage } from '../../test/page';
import type { Message } from '../chatTypes';
import { parseKeywordList, parseStoredRecallSources } from './messages';

let host: TestHost;
let page: Awaited<ReturnType<typeof freshPage>>;

async function signIn(userId: string): Promise<void> {
  const raw = await page.raw();
  await raw.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', $1)", [userId]);
}

const conv = (id: string, extra: Partial<{ autoTitled: boolean; updatedAt: string }> = {}) => ({
  id,
  title: `T ${id}`,
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: extra.updatedAt ?? '2026-01-01T00:00:00.000Z',
  ...(extra.autoTitled === undefined ? {} : { autoTitled: extra.autoTitled }),
});

const msg = (id: string, convId: string, extra: Partial<Message> = {}): Message => ({
  id,
  convId,
  role: 'assistant',
  content: `content ${id}`,
  ts: `2026-01-01T00:00:0${id.slice(-1)}.000Z`,
  ...extra,
});

beforeEach(async () => {
  host = await startTestHost();
  page = await freshPage(host);
  await page.db.getDb();
});
afterEach(async () => {
  await host.stop();
  vi.restoreAllMocks();
});

describe('nobody signed in', () => {
  it('reads are empty, writes do nothing, the wipe refuses', async () => {
    const p = page.persistence;
    await p.saveConversation(conv('c1'));
    await p.saveMessage(msg('m1', 'c1'));
    await p.saveKnowledgeDoc({ id: 'k', filename: 'f', content: 'c', pinned: true, createdAt: '2026-01-01T00:00:00.000Z' });
    await page.audit.logAuditEvent('auth', 'auth.logout');
    const raw = await page.raw();
    for (const t of ['conversations', 'messages', 'knowledge_docs', 'audit_log']) {
      expect(await raw.select(`SELECT id FROM ${t}`)).toEqual([]);
    }
    expect(await p.loadConversations()).toEqual([]);
    expect(await p.loadMessages('c1')).toEqual([]);
    expect(await p.loadTotalSavings()).toEqual({ totalTokensSaved: 0, totalCostSaved: 0 });
    expect(await p.loadTotalTokensUsed()).toBe(0);
    expect(await p.hasSentMessages()).toBe(false);
    expect(await page.audit.listAuditEvents()).toEqual([]);
    await expect(p.wipeAllUserData()).rejects.toThrow('Ingen innlogget bruker — logg inn før nullstilling');
  });
});

describe('conversations', () => {
  beforeEach(() => signIn('alice'));

  it('stores, orders, renames and titles; autoTitled maps to 1/0 and NULL reads as true', async () => {
    const p = page.persistence;
    await p.saveConversation(conv('c1', { updatedAt: '2026-01-01T00:00:00.000Z' }));
    await p.saveConversation(conv('c2', { updatedAt: '2026-02-01T00:00:00.000Z', autoTitled: false }));
    const raw = await page.raw();
    expect(await raw.select('SELECT id, auto_titled, user_id FROM conversations ORDER BY id')).toEqual([
      { id: 'c1', auto_titled: 1, user_id: 'alice' },
      { id: 'c2', auto_titled: 0, user_id: 'alice' },
    ]);
    await raw.execute(
      "INSERT INTO conversations (id, title, created_at, updated_at, auto_titled, user_id) VALUES ('c0', 'n', 'x', '2025-01-01T00:00:00.000Z', 7, 'alice')",
    );
    const loaded = await p.loadConversations();
    expect(loaded.map((c) => [c.id, c.autoTitled])).toEqual([
      ['c2', false],
      ['c1', true],
      ['c0', false],
    ]);

    await p.renameConversation('c1', 'Mine');
    let c1 = (await p.loadConversations()).find((c) => c.id === 'c1');
    expect(c1).toMatchObject({ title: 'Mine', autoTitled: false });
    expect(c1!.updatedAt > '2026-01-01T00:00:00.000Z').toBe(true);
    await p.setAutoTitle('c1', 'Generated');
    c1 = (await p.loadConversations()).find((c) => c.id === 'c1');
    expect(c1).toMatchObject({ title: 'Generated', autoTitled: true });
  });

  it('re-saving a conversation with messages updates it in place, and never takes over another user\'s row', async () => {
    const p = page.persistence;
    await p.saveConversation(conv('c1'));
    await p.saveMessage(msg('m1', 'c1'));
    await p.saveConversation({ ...conv('c1'), title: 'Renamed' });
    expect((await p.loadConversations())[0]?.title).toBe('Renamed');
    expect(await p.loadMessages('c1')).toHaveLength(1);

    await signIn('mallory');
    await p.saveConversation({ ...conv('c1'), title: 'Hijack' });
    await signIn('alice');
    expect((await p.loadConversations())[0]?.title).toBe('Renamed');
    const raw = await page.raw();
    expect(await raw.select("SELECT user_id FROM conversations WHERE id = 'c1'")).toEqual([{ user_id: 'alice' }]);
  });

  it('deletes a conversation with its messages, only for its owner', async () => {
    const p = page.persistence;
    await p.saveConversation(conv('c1'));
    await p.saveMessage(msg('m1', 'c1'));
    await signIn('bob');
    await p.deleteConversation('c1');
    await signIn('alice');
    expect(await p.loadMessages('c1')).toHaveLength(1);
    await p.deleteConversation('c1');
    expect(await p.loadConversations()).toEqual([]);
    expect(await (await page.raw()).select('SELECT id FROM messages')).toEqual([]);
  });
});

describe('messages', () => {
  beforeEach(async () => {
    await signIn('alice');
    await page.persistence.saveConversation(conv('c1'));
  });

  it('round-trips a full answer record', async () => {
    const full: Message = msg('m1', 'c1', {
      modelUsed: 'gpt-x',
      routingReason: 'cheaper',
      tokensSaved: 120,
      tokensSavedCustomer: 72,
      tokensSavedOrvaco: 48,
      recallCount: 2,
      recallKeywords: ['alpha', 'beta'],
      recallSources: [{ snippet: 'said before', turnNumber: 3, score: 0.9, ts: '2026-01-01T00:00:00.000Z' }],
      compressionRatio: 0.4,
      originalTokens: 300,
      compressedTokens: 180,
      costWithOrva: 0.01,
      costWithoutOrva: 0.02,
      customerCharge: 0.005,
      bonusBurn: 0.001,
      grossSavings: 0.01,
      customerSavings: 0.006,
      orvacoProfit: 0.004,
      customerType: 'credit',
      balanceAfter: 9.5,
      balanceEstimated: true,
      mode: 'first-turn',
      firstTurn: false,
      listpriceUsd: 0.03,
      tier: 'standard',
      enterpriseDiscountPctApplied: 10,
      requestId: 'req-1',
      qrnData: { confidence: 0.8, level: '', sources: [{ type: 'recall' }], alignment: '', alignmentChecks: [], processId: '', processSteps: [], sourceCount: 1 },
    });
    await page.persistence.saveMessage(full);
    expect(await page.persistence.loadMessages('c1')).toEqual([full]);
  });

  it('stores absent amounts as 0 and reads them back as 0, while NULL columns read as absent', async () => {
    const p = page.persistence;
    await p.saveMessage(msg('m1', 'c1', { role: 'user' }));
    const [m] = await p.loadMessages('c1');
    expect(m).toMatchObject({ customerCharge: 0, grossSavings: 0, bonusBurn: 0, balanceAfter: null });
    expect(m).not.toHaveProperty('mode');
    expect(m).not.toHaveProperty('listpriceUsd');
    expect(m).not.toHaveProperty('firstTurn');
    expect(m).not.toHaveProperty('recallKeywords');
    expect(m).not.toHaveProperty('qrnData');
    const raw = await page.raw();
    await raw.execute(
      "UPDATE messages SET customer_charge = NULL, mode = 'weird', customer_type = 'other', qrn_data = '{broken', recall_keywords = 'alpha, beta, , gamma', recall_sources = $1",
      [JSON.stringify([{ score: 1 }, { snippet: 'kept', score: 'high' }])],
    );
    const [damaged] = await p.loadMessages('c1');
    expect(damaged).not.toHaveProperty('customerCharge');
    expect(damaged).not.toHaveProperty('mode');
    expect(damaged).not.toHaveProperty('customerType');
    expect(damaged).not.toHaveProperty('qrnData');
    expect(damaged?.recallKeywords).toEqual(['alpha', 'beta', 'gamma']);
    expect(damaged?.recallSources).toEqual([{ snippet: 'kept' }]);
  });

  const trustDefaults = { confidence: 0, level: '', sources: [], alignment: '', alignmentChecks: [], processId: '', processSteps: [], sourceCount: 0 };
  it.each([
    ['an older block with a confidence only', { confidence: 87 }, { ...trustDefaults, confidence: 87 }],
    [
      'a damaged block: members of the wrong kind, a confidence out of range, values outside the enumerations',
      {
        confidence: 150,
        level: 'high',
        sources: [null, 'web', { type: 'web', url: 'https://example.com' }],
        alignmentChecks: 'passed',
        processSteps: ['recall', 7],
        compliance: 'fine',
        dataSource: 'mixed',
        dataSourceBreakdown: { trelm_pct: 70 },
      },
      { ...trustDefaults, level: 'high', sources: [{ type: 'web', url: 'https://example.com' }], processSteps: ['recall'], dataSource: 'mixed' },
    ],
  ])('reads %s with the defaults of every member it lacks', async (_what, stored, read) => {
    await page.persistence.saveMessage(msg('m1', 'c1'));
    await (await page.raw()).execute('UPDATE messages SET qrn_data = $1', [JSON.stringify(stored)]);
    const [m] = await page.persistence.loadMessages('c1');
    expect(m?.qrnData).toEqual(read);
  });

  it('orders by time and sums the totals over the user\'s rows only', async () => {
    const p = page.persistence;
    await p.saveMessage(msg('m2', 'c1', { tokensSaved: 10, customerSavings: 0.5, compressedTokens: 100 }));
    await p.saveMessage(msg('m1', 'c1', { tokensSaved: 5, costWithOrva: 0.3, costWithoutOrva: 0.1, compressedTokens: 50 }));
    // Answers alone are no sign that the user has written anything.
    expect(await p.hasSentMessages()).toBe(false);
    await p.saveMessage(msg('m3', 'c1', { role: 'user', compressedTokens: 1000 }));
    expect(await p.hasSentMessages()).toBe(true);
    expect((await p.loadMessages('c1')).map((m) => m.id)).toEqual(['m1', 'm2', 'm3']);
    const totals = await p.loadTotalSavings();
    expect(totals.totalTokensSaved).toBe(15);
    expect(totals.totalCostSaved).toBeCloseTo(0.7, 10);
    expect(await p.loadTotalTokensUsed()).toBe(150);

    await signIn('bob');
    expect(await p.loadMessages('c1')).toEqual([]);
    expect(await p.loadTotalSavings()).toEqual({ totalTokensSaved: 0, totalCostSaved: 0 });
    expect(await p.hasSentMessages()).toBe(false);
  });
});

describe('saveMessage', () => {
  beforeEach(async () => {
    await signIn('alice');
    await page.persistence.saveConversation(conv('c1'));
  });

  it("rewrites every column of its owner's message in place", async () => {
    const p = page.persistence;
    await p.saveMessage(msg('m1', 'c1', { content: '', modelUsed: 'gpt-x', tokensSaved: 9, mode: 'passive', firstTurn: true }));
    const reply = msg('m1', 'c1', { content: 'the answer' });
    await p.saveMessage(reply);
    const zeros = {
      compressionRatio: 0, originalTokens: 0, compressedTokens: 0, costWithOrva: 0, costWithoutOrva: 0,
      customerCharge: 0, grossSavings: 0, customerSavings: 0, orvacoProfit: 0, tokensSavedCustomer: 0,
      tokensSavedOrvaco: 0, bonusBurn: 0, listpriceUsd: undefined,
    };
    // Fields the reply leaves out are rewritten too (NULL or 0), not kept from the placeholder.
    expect(await p.loadMessages('c1')).toStrictEqual([
      JSON.parse(JSON.stringify({ ...reply, ...zeros, balanceAfter: null })) as Message,
    ]);
  });

  it('writes a number that is not finite as the absent value and keeps the rest of the answer', async () => {
    const p = page.persistence;
    await p.saveMessage(
      msg('m1', 'c1', {
        content: 'kept',
        modelUsed: 'gpt-x',
        tokensSaved: Number.NaN,
        recallCount: Number.POSITIVE_INFINITY,
        compressionRatio: Number.NaN,
        costWithOrva: Number.POSITIVE_INFINITY,
        customerCharge: Number.NaN,
        balanceAfter: Number.NEGATIVE_INFINITY,
        listpriceUsd: Number.NaN,
        enterpriseDiscountPctApplied: Number.POSITIVE_INFINITY,
        grossSavings: 0.25,
      }),
    );
    const raw = await page.raw();
    expect(
      await raw.select(`SELECT content, model_used, tokens_saved, recall_count, compression_ratio, cost_with_orva,
          customer_charge, balance_after, listprice_usd, enterprise_discount_pct_applied, gross_savings FROM messages`),
    ).toEqual([
      {
        content: 'kept',
        model_used: 'gpt-x',
        tokens_saved: null,
        recall_count: null,
        compression_ratio: 0,
        cost_with_orva: 0,
        customer_charge: 0,
        balance_after: null,
        listprice_usd: 0,
        enterprise_discount_pct_applied: 0,
        gross_savings: 0.25,
      },
    ]);
  });
});

describe('writes across users', () => {
  // Alice owns c1 with m1; Bob owns c2 and is signed in when he writes.
  beforeEach(async () => {
    const p = page.persistence;
    await signIn('alice');
    await p.saveConversation(conv('c1'));
    await p.saveMessage(msg('m1', 'c1', { content: 'alice original' }));
    await signIn('bob');
    await p.saveConversation(conv('c2'));
  });

  it.each([
    ['into a conversation of another user', 'bob-m', 'c1'],
    ['under the id of another user\'s message', 'm1', 'c2'],
    ["under the id of another user's message, into that user's conversation", 'm1', 'c1'],
  ])('a message %s writes nothing, and both wipes complete', async (_case, id, convId) => {
    const p = page.persistence;
    await p.saveMessage(msg(id, convId, { content: 'bob wrote this' }));
    const raw = await page.raw();
    expect(await raw.select('SELECT id, conv_id, user_id, content FROM messages')).toEqual([
      { id: 'm1', conv_id: 'c1', user_id: 'alice', content: 'alice original' },
    ]);

    expect(await p.wipeAllUserData()).toMatchObject({ conversations: 1, messages: 0 });
    await signIn('alice');
    await p.deleteConversation('c1');
    expect(await p.wipeAllUserData()).toMatchObject({ conversations: 0, messages: 0 });
    expect(await raw.select('SELECT id FROM messages UNION ALL SELECT id FROM conversations')).toEqual([]);
  });

  it("Bob's own messages still go into his conversation", async () => {
    const p = page.persistence;
    await p.saveMessage(msg('bob-m', 'c2'));
    expect((await p.loadMessages('c2')).map((m) => m.id)).toEqual(['bob-m']);
    expect(await p.wipeAllUserData()).toMatchObject({ conversations: 1, messages: 1 });
  });
});

describe('stored list columns', () => {
  it.each([
    ['alpha, beta, , gamma', ['alpha', 'beta', 'gamma']],
    ['["a", "", "b"]', ['a', 'b']],
    ['[]', []],
    ['[broken', ['[broken']],
    ['{"not":"array"}', ['{"not":"array"}']],
    ['', undefined],
    [null, undefined],
    [' , ', undefined],
  ])('keywords %j → %j', (text, expected) => {
    expect(parseKeywordList(text)).toEqual(expected);
  });

  it('recall sources keep only elements with a snippet, and only well-typed members', () => {
    expect(
      parseStoredRecallSources(
        JSON.stringify([null, { snippet: '' }, { snippet: 'a', turnNumber: 2, score: 'x', ts: '' }, { snippet: 'b', ts: 't' }]),
      ),
    ).toEqual([{ snippet: 'a', turnNumber: 2 }, { snippet: 'b', ts: 't' }]);
    expect(parseStoredRecallSources('[{"x":1}]')).toBeUndefined();
    expect(parseStoredRecallSources('{}')).toBeUndefined();
    expect(parseStoredRecallSources('nope')).toBeUndefined();
  });
});

describe('settings', () => {
  it('stores plain keys and refuses every secret key before touching the table', async () => {
    const p = page.persistence;
    await p.saveSetting('USER_EMAIL', 'a@example.com');
    expect(await p.loadSetting('USER_EMAIL')).toBe('a@example.com');
    expect(await p.loadSetting('NOPE')).toBeNull();
    for (const key of ['AUTH_TOKEN', 'ORVA_API_KEY', 'ID_TOKEN', 'CREDENTIAL_ENC_KEY', 'PROVIDER_API_KEY_OPENAI']) {
      await expect(p.saveSetting(key, 'secret')).rejects.toThrow(
        `[persistence] Refusing to write secret '${key}' to SQLite. Use storeCredential() from src/lib/credentials instead.`,
      );
      expect(await p.loadSetting(key)).toBeNull();
    }
  });
});

describe('knowledge, lab results, analytics, models', () => {
  beforeEach(() => signIn('alice'));

  it('scopes knowledge documents and toggles the pin', async () => {
    const p = page.persistence;
    await p.saveKnowledgeDoc({ id: 'k1', filename: 'a', content: 'x', pinned: false, createdAt: '2026-01-01T00:00:00.000Z' });
    await p.saveKnowledgeDoc({ id: 'k2', filename: 'b', content: 'y', pinned: true, createdAt: '2026-02-01T00:00:00.000Z' });
    await expect(
      p.saveKnowledgeDoc({ id: 'k1', filename: 'dup', content: '', pinned: false, createdAt: 'x' }),
    ).rejects.toBeDefined();
    await p.toggleKnowledgeDocPinned('k1');
    expect((await p.loadKnowledgeDocs()).map((d) => [d.id, d.pinned])).toEqual([
      ['k2', 1],
      ['k1', 1],
    ]);
    await signIn('bob');
    expect(await p.loadKnowledgeDocs()).toEqual([]);
    await p.deleteKnowledgeDoc('k1');
    await signIn('alice');
    await p.deleteKnowledgeDoc('k2');
    expect((await p.loadKnowledgeDocs()).map((d) => d.id)).toEqual(['k1']);
  });

  it('lab results and analytics events', async () => {
    const p = page.persistence;
    await p.saveLabResult({ id: 'r1', testType: 't', runAt: '2026-01-01T00:00:00.000Z', resultJson: '{}' });
    await p.saveLabResult({ id: 'r2', testType: 't', runAt: '2026-01-02T00:00:00.000Z', resultJson: '{}' });
    expect((await p.loadLabResults()).map((r) => r.id)).toEqual(['r2', 'r1']);
    const day = 86_400_000;
    for (const [id, age] of [
      ['recent', 1],
      ['older', 10],
      ['ancient', 40],
    ] as const) {
      await p.saveAnalyticsEvent({
        id,
        eventType: 'turn',
        tokensSaved: 1,
        costSaved: 0.1,
        compressionRatio: 0.5,
        model: null,
        ts: new Date(Date.now() - age * day).toISOString(),
      });
    }
    expect((await p.getAnalyticsEvents()).map((e) => e.tokens_saved)).toHaveLength(2);
    expect((await p.getAnalyticsEvents(5)).length).toBe(1);
  });

  it('the model cache is shared, stamped once per batch and keeps rows not in the batch', async () => {
    const p = page.persistence;
    expect(await p.getModelsLastUpdated()).toBeNull();
    const model = (id: string, provider: string, available = true) => ({
      id, name: id, provider, providerKey: provider, inputPricePer1k: 0.001, outputPricePer1k: 0.002, available,
    });
    await p.saveModels([model('b', 'openai'), model('a', 'openai', false), model('z', 'anthropic')]);
    await p.saveModels([model('a', 'openai')]);
    const rows = await p.loadModels();
    expect(rows.map((r) => [r.id, r.available])).toEqual([
      ['z', 1],
      ['a', 1],
      ['b', 1],
    ]);
    expect(await p.getModelsLastUpdated()).toBe(rows.find((r) => r.id === 'a')?.updated_at);
    await signIn('');
    expect(await p.loadModels()).toHaveLength(3);
  });
});

describe('wipeAllUserData', () => {
  it("counts and deletes the user's rows and leaves other users' rows, settings and shared tables", async () => {
    const p = page.persistence;
    await signIn('bob');
    await p.saveConversation(conv('bob-c'));
    await p.saveMessage(msg('bob-m1', 'bob-c'));
    await page.audit.logAuditEvent('auth', 'auth.login.success');
    await signIn('alice');
    await p.saveConversation(conv('c1'));
    await p.saveConversation(conv('c2'));
    for (const id of ['m1', 'm2', 'm3', 'm4', 'm5']) await p.saveMessage(msg(id, id < 'm3' ? 'c1' : 'c2'));
    await p.saveKnowledgeDoc({ id: 'k', filename: 'f', content: 'c', pinned: false, createdAt: 'x' });
    await page.audit.logAuditEvent('export', 'export.csv.audit', 'rows=3');

    expect(await p.wipeAllUserData()).toEqual({
      conversations: 2,
      messages: 5,
      knowledgeDocs: 1,
      labResults: 0,
      analyticsEvents: 0,
      auditEvents: 1,
    });
    expect(await p.loadConversations()).toEqual([]);
    expect(await p.loadSetting('USER_ID')).toBe('alice');
    await signIn('bob');
    expect((await p.loadConversations()).map((c) => c.id)).toEqual(['bob-c']);
    expect(await p.loadMessages('bob-c')).toHaveLength(1);
    expect(await page.audit.listAuditEvents()).toHaveLength(1);
  });
});

describe('audit log', () => {
  beforeEach(() => signIn('alice'));

  it('appends rows for the signed-in user and lists the newest first, at most the limit', async () => {
    await page.audit.logAuditEvent('export', 'export.pdf.klima', 'period=2026');
    await page.audit.logAuditEvent('auth', 'auth.logout');
    const events = await page.audit.listAuditEvents();
    expect(events.map((e) => [e.category, e.action, e.details])).toEqual(
      expect.arrayContaining([
        ['export', 'export.pdf.klima', 'period=2026'],
        ['auth', 'auth.logout', null],
      ]),
    );
    expect(events[0]!.id).toMatch(/^[0-9a-f-]{36}$/);

    const raw = await page.raw();
    for (let i = 0; i < 1500; i++) {
      await raw.execute(
        "INSERT INTO audit_log (id, user_id, category, action, ts) VALUES ($1, 'alice', 'data', 'x', $2)",
        [`bulk-${i}`, new Date(Date.UTC(2030, 0, 1) + i * 1000).toISOString()],
      );
    }
    const newest = await page.audit.listAuditEvents();
    expect(newest).toHaveLength(1000);
    expect(newest[0]!.id).toBe('bulk-1499');
    expect(newest[999]!.id).toBe('bulk-500');
    expect(await page.audit.listAuditEvents(3)).toHaveLength(3);
  });

  it('never rejects: a failing write is logged as a warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await (await page.raw()).execute('DROP TABLE audit_log');
    await expect(page.audit.logAuditEvent('auth', 'auth.logout')).resolves.toBeUndefined();
    expect(warn.mock.calls[0]?.[0]).toBe('[auditService] logAuditEvent failed:');
  });
});

// The three logs over a real database holding two users' rows: what each
// shows and exports, and nothing of the other user's.
import { parse } from 'csv-parse/sync';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { translate } from '../../i18n/translations';
import { freshPage } from '../../test/page';
import { answer, insertRows, signIn } from '../../test/rows';
import { startTestHost, type TestHost } from '../../test/testHost';

let host: TestHost;
let raw: Awaited<ReturnType<Awaited<ReturnType<typeof freshPage>>['raw']>>;
let requests: typeof import('./requestLog');
let audit: typeof import('./auditLog');
let recall: typeof import('./recallLog');

const ts = (i: number) => new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();

beforeAll(async () => {
  host = await startTestHost();
  const page = await freshPage(host);
  await page.db.getDb();
  raw = await page.raw();
  [requests, audit, recall] = await Promise.all([import('./requestLog'), import('./auditLog'), import('./recallLog')]);

  // 501 answers of alice (the oldest is the 501st newest), her user message,
  // and bob's answers, which must never show.
  await insertRows(raw, 'conversations', [
    { id: 'c1', title: 'Planning, "Q3"', created_at: ts(0), updated_at: ts(0), user_id: 'alice' },
  ]);
  // An older database without the foreign key may hold answers whose conversation is gone.
  await raw.execute('PRAGMA foreign_keys = OFF');
  await insertRows(raw, 'messages', [
    answer('a-0', 'alice', ts(0), { model_used: 'oldest', compressed_tokens: 1 }),
    ...Array.from({ length: 498 }, (_, i) => answer(`a-${i + 1}`, 'alice', ts(i + 1), { model_used: 'gpt-4o' })),
    answer('a-499', 'alice', ts(499), {
      model_used: 'say "hi", model',
      original_tokens: 1200,
      compressed_tokens: 300,
      recall_count: 2,
      customer_charge: 0.0000123,
      content: '### Plan\n\n- item one\n- item **two** with `code` > quoted',
      recall_keywords: '["alpha"," beta ",""]',
    }),
    answer('a-500', 'alice', ts(500), {
      model_used: null,
      original_tokens: null,
      compressed_tokens: null,
      recall_count: 1,
      customer_charge: null,
      conv_id: 'gone',
      content: 'x'.repeat(100),
      recall_keywords: 'gamma, ,delta',
    }),
    { ...answer('a-user', 'alice', ts(600)), role: 'user', recall_count: 5 },
    answer('b-1', 'bob', ts(700), { model_used: 'bob-model', recall_count: 3, recall_keywords: '["secret"]' }),
  ]);
  await raw.execute('PRAGMA foreign_keys = ON');
  await insertRows(raw, 'audit_log', [
    { id: 'e1', user_id: 'alice', category: 'auth', action: 'auth.login.success', details: null, ts: ts(1) },
    { id: 'e2', user_id: 'alice', category: 'export', action: 'export.csv.requests', details: 'rows=500', ts: ts(2) },
    { id: 'e3', user_id: 'alice', category: 'custom,kind', action: 'odd "action"', details: 'a\nb', ts: ts(3) },
    { id: 'e4', user_id: 'bob', category: 'auth', action: 'auth.logout', details: null, ts: ts(4) },
  ]);
  await signIn(raw, 'alice');
});
afterAll(() => host.stop());

describe('the request log', () => {
  it('lists the newest 500 answers of the signed-in user, tokens in and out as stored', async () => {
    const rows = await requests.loadRequestLog();
    expect(rows).toHaveLength(500);
    expect(rows.map((r) => r.ts)).toEqual(Array.from({ length: 500 }, (_, i) => ts(500 - i)));
    expect(rows.some((r) => r.model === 'oldest' || r.model === 'bob-model')).toBe(false);
    expect(rows[0]).toEqual({ ts: ts(500), model: '—', tokensIn: 0, tokensOut: 0, recall: 1, cost: 0 });
    expect(rows[1]).toEqual({ ts: ts(499), model: 'say "hi", model', tokensIn: 300, tokensOut: 900, recall: 2, cost: 0.0000123 });
  });

  it('exports them with the model quoted and the cost in six decimals', async () => {
    const csv = requests.buildRequestLogCsv(await requests.loadRequestLog());
    const lines = csv.split('\n');
    expect(lines).toHaveLength(501);
    expect(lines.slice(0, 3)).toEqual([
      'timestamp,model,tokens_in,tokens_out,recall,cost_usd',
      `${ts(500)},"—",0,0,1,0.000000`,
      `${ts(499)},"say ""hi"", model",300,900,2,0.000012`,
    ]);
    expect((parse(csv) as string[][]).every((r) => r.length === 6)).toBe(true);
    expect(csv).not.toContain('oldest');
  });

  it('keeps tokens out at 0 when a row holds fewer tokens before than after compression', () => {
    expect(
      requests.requestLogRow({ ts: 't', model_used: 'm', original_tokens: 10, compressed_tokens: 40, recall_count: null, customer_charge: null }),
    ).toMatchObject({ tokensIn: 40, tokensOut: 0, recall: 0, cost: 0 });
  });
});

describe('the audit log', () => {
  it("lists the user's events newest first and exports them, category and action bare unless they would break a line", async () => {
    const events = await audit.loadAuditLog();
    expect(events.map((e) => e.id)).toEqual(['e3', 'e2', 'e1']);
    const csv = audit.buildAuditLogCsv(events);
    expect(csv).toBe(
      [
        'timestamp,category,action,details',
        `${ts(3)},"custom,kind","odd ""action""","a\nb"`,
        `${ts(2)},export,export.csv.requests,"rows=500"`,
        `${ts(1)},auth,auth.login.success,""`,
      ].join('\n'),
    );
    expect(parse(csv)).toHaveLength(4);
  });

  it('reads the newest 2,000 rows', async () => {
    await raw.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2001)
       INSERT INTO audit_log (id, user_id, category, action, details, ts)
       SELECT 'bulk-' || i, 'alice', 'data', 'data.bulk', NULL, printf('2027-01-01T00:00:%06d', i) FROM n`,
    );
    const events = await audit.loadAuditLog();
    expect(events).toHaveLength(2000);
    expect(events[0]!.id).toBe('bulk-2001');
    expect(events.at(-1)!.id).toBe('bulk-2');
    await raw.execute("DELETE FROM audit_log WHERE id LIKE 'bulk-%'");
  });

  it.each([
    ['nb', 'auth', 'Autentisering', 'accent'],
    ['en', 'auth', 'Authentication', 'accent'],
    ['en', 'export', 'Export', 'success'],
    ['nb', 'settings', 'Innstillinger', 'warning'],
    ['en', 'data', 'Data', 'text'],
    ['nb', 'security', 'Sikkerhet', 'danger'],
    ['en', 'custom,kind', 'custom,kind', undefined],
    ['en', 'toString', 'toString', undefined],
  ] as const)('in %s labels %s as %j in %s', (language, category, label, color) => {
    expect(audit.auditCategoryLabel((k) => translate(language, k), category)).toBe(label);
    expect(audit.auditCategoryColor(category)).toBe(color);
  });
});

describe('the recall log', () => {
  it('lists the answers with recall, with title, snippet and keywords', async () => {
    const rows = await recall.loadRecallLog();
    expect(rows).toEqual([
      { ts: ts(500), conversationTitle: '—', snippet: `${'x'.repeat(80)}…`, recallCount: 1, keywords: ['gamma', 'delta'] },
      {
        ts: ts(499),
        conversationTitle: 'Planning, "Q3"',
        snippet: 'Plan item one item two with code quoted',
        recallCount: 2,
        keywords: ['alpha', 'beta'],
      },
    ]);
  });

  it('exports title and keywords quoted, the keywords joined by "; "', async () => {
    const csv = recall.buildRecallLogCsv(await recall.loadRecallLog());
    expect(csv).toBe(
      ['timestamp,conversation,recall_count,keywords', `${ts(500)},"—",1,"gamma; delta"`, `${ts(499)},"Planning, ""Q3""",2,"alpha; beta"`].join('\n'),
    );
  });

  it.each([
    ['### Plan\n- item', 'Plan item'],
    ['a---b__c**d', 'a b c d'],
    ['  > quote\n\n\tmore  ', 'quote more'],
    ['', ''],
    ['é'.repeat(80), 'é'.repeat(80)],
    ['😀'.repeat(81), `${'😀'.repeat(80)}…`],
  ])('snips %j to %j', (content, snippet) => {
    expect(recall.recallSnippet(content)).toBe(snippet);
  });
});

describe('timestamps', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it.each([
    ['en', false, '01/02/2026, 04:04 PM'],
    ['nb', false, '02.01.2026, 16:04'],
    ['en', true, '01/02/2026, 04:04:05 PM'],
    ['nb', true, '02.01.2026, 16:04:05'],
  ] as const)('in %s (seconds: %s) read %j in local time', async (language, withSeconds, text) => {
    process.env.TZ = 'Europe/Oslo';
    const { formatLogTimestamp } = await import('./timestamp');
    expect(formatLogTimestamp('2026-01-02T15:04:05.678Z', language, withSeconds)).toBe(text);
    expect(formatLogTimestamp('not a time', language, withSeconds)).toBe('not a time');
  });
});

describe('nobody signed in', () => {
  it('gives every log no rows', async () => {
    await signIn(raw, '');
    try {
      expect(await requests.loadRequestLog()).toEqual([]);
      expect(await audit.loadAuditLog()).toEqual([]);
      expect(await recall.loadRecallLog()).toEqual([]);
    } finally {
      await signIn(raw, 'alice');
    }
  });
});

// The database open against the host's SQL commands: schema, migration of
// older files, retention and the single open shared by concurrent callers.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { interceptTransport, startTestHost, type TestHost } from '../../test/testHost';
import { freshPage } from '../../test/page';
import { buildConfig } from '../../buildConfig';
import { SCHEMA_COLUMNS } from './schema';
import { TABLE_NAMES } from './sql';

let host: TestHost;

beforeEach(async () => {
  host = await startTestHost();
});
afterEach(async () => {
  await host.stop();
  vi.restoreAllMocks();
});

type Raw = Awaited<ReturnType<Awaited<ReturnType<typeof freshPage>>['raw']>>;

async function columns(raw: Raw, t: string): Promise<string[]> {
  const rows = await raw.select<{ name: string }>('SELECT name FROM pragma_table_info($1)', [t]);
  return rows.map((r) => r.name);
}

/** The statements of one query as the host receives it (the open sends some in one transaction). */
const statementsOf = (query: unknown): string[] => String(query ?? '').split(/;\n/).map((q) => q.trim());
const sends = (query: unknown, prefix: string): boolean => statementsOf(query).some((q) => q.startsWith(prefix));

async function settingsMap(raw: Raw): Promise<Record<string, string>> {
  const rows = await raw.select<{ key: string; value: string }>('SELECT key, value FROM settings');
  return Object.fromEntries(rows.map((r) => [r.key, r.value]));
}

/** Builds a file the way an older build left it, through the same SQL commands. */
async function writeFixture(statements: string[]): Promise<void> {
  const page = await freshPage(host);
  const raw = await page.raw();
  for (const s of statements) await raw.execute(s);
}

// The tables as builds before 1.5.0 created them (no owner columns, no recall sources, no auto titles).
const LEGACY_TABLES = [
  `CREATE TABLE conversations (id TEXT PRIMARY KEY, title TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)`,
  `CREATE TABLE messages (id TEXT PRIMARY KEY, conv_id TEXT NOT NULL, role TEXT NOT NULL, content TEXT NOT NULL,
     tokens_saved INTEGER DEFAULT 0, recall_count INTEGER DEFAULT 0, compression_ratio REAL DEFAULT 0,
     original_tokens INTEGER DEFAULT 0, compressed_tokens INTEGER DEFAULT 0, cost_with_orva REAL DEFAULT 0,
     cost_without_orva REAL DEFAULT 0, model_used TEXT, routing_reason TEXT, recall_keywords TEXT, ts TEXT NOT NULL,
     FOREIGN KEY (conv_id) REFERENCES conversations(id))`,
  `CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)`,
  `CREATE TABLE lab_results (id TEXT PRIMARY KEY, test_type TEXT NOT NULL, run_at TEXT NOT NULL, result_json TEXT NOT NULL)`,
  `CREATE TABLE knowledge_docs (id TEXT PRIMARY KEY, filename TEXT NOT NULL, content TEXT NOT NULL, pinned INTEGER DEFAULT 0, created_at TEXT NOT NULL)`,
  `CREATE TABLE analytics_events (id TEXT PRIMARY KEY, event_type TEXT NOT NULL, tokens_saved INTEGER DEFAULT 0,
     cost_saved REAL DEFAULT 0, compression_ratio REAL DEFAULT 0, model TEXT, ts TEXT NOT NULL)`,
  `CREATE TABLE models (id TEXT PRIMARY KEY, name TEXT NOT NULL, provider TEXT NOT NULL, provider_key TEXT NOT NULL,
     input_price_per_1k REAL NOT NULL, output_price_per_1k REAL NOT NULL, available INTEGER DEFAULT 1, updated_at TEXT NOT NULL)`,
];
const V1_4_ALTERS = [
  'ALTER TABLE messages ADD COLUMN qrn_data TEXT',
  'ALTER TABLE messages ADD COLUMN customer_charge REAL DEFAULT 0',
  'ALTER TABLE messages ADD COLUMN gross_savings REAL DEFAULT 0',
  'ALTER TABLE messages ADD COLUMN balance_after REAL',
  'ALTER TABLE messages ADD COLUMN customer_savings REAL DEFAULT 0',
  'ALTER TABLE messages ADD COLUMN orvaco_profit REAL DEFAULT 0',
  'ALTER TABLE messages ADD COLUMN customer_type TEXT',
];
const V1_7_1_ALTERS = [
  ...V1_4_ALTERS,
  ...['conversations', 'messages', 'knowledge_docs', 'lab_results', 'analytics_events'].map(
    (t) => `ALTER TABLE ${t} ADD COLUMN user_id TEXT`,
  ),
  'ALTER TABLE messages ADD COLUMN tokens_saved_customer INTEGER DEFAULT 0',
  'ALTER TABLE messages ADD COLUMN tokens_saved_orvaco INTEGER DEFAULT 0',
  'ALTER TABLE messages ADD COLUMN bonus_burn REAL DEFAULT 0',
];

function fixture140(userId: string): string[] {
  return [
    ...LEGACY_TABLES,
    ...V1_4_ALTERS,
    `INSERT INTO settings (key, value) VALUES ('DB_VERSION', '1.4.0'), ('USER_ID', '${userId}'),
       ('ORVA_API_KEY', 'sk-old-secret'), ('AUTH_TOKEN', 'tok'), ('ORVA_ENDPOINT', 'https://old.example/v1')`,
    `INSERT INTO conversations (id, title, created_at, updated_at) VALUES ('c1', 'Old', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')`,
    `INSERT INTO messages (id, conv_id, role, content, ts, customer_savings) VALUES ('m1', 'c1', 'assistant', 'hi', '2024-01-01T00:00:01.000Z', 0.5)`,
    `INSERT INTO knowledge_docs (id, filename, content, created_at) VALUES ('k1', 'a.txt', 'x', '2024-01-01T00:00:00.000Z')`,
    `INSERT INTO lab_results (id, test_type, run_at, result_json) VALUES ('l1', 'token-estimate', '2024-01-01T00:00:00.000Z', '{}')`,
    `INSERT INTO analytics_events (id, event_type, ts) VALUES ('a1', 'x', '2024-01-01T00:00:00.000Z')`,
  ];
}

function fixture171(): string[] {
  return [
    ...LEGACY_TABLES,
    ...V1_7_1_ALTERS,
    `INSERT INTO settings (key, value) VALUES ('DB_VERSION', '1.7.1'), ('USER_ID', 'user-b'),
       ('ORVA_ENDPOINT', 'https://changed.example/v1'), ('VM1_AUTH_URL', 'https://changed.example/api/auth'),
       ('REFRESH_TOKEN', 'r')`,
    `INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES
       ('c1', 'Mine', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', 'user-b'),
       ('c2', 'Orphan', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', NULL)`,
  ];
}

/** Every index of a current file, by name. */
const ALL_INDEXES = [
  'idx_analytics_user_ts',
  'idx_audit_log_user_ts',
  'idx_conversations_user_updated',
  'idx_messages_conv_ts',
  'idx_messages_user_recall_keywords',
  'idx_messages_user_role_ts',
  'idx_messages_user_role_usage',
  'idx_outbox_due',
];

describe('a new database', () => {
  it('gets the whole schema, the indexes, the seeds and WAL', async () => {
    const page = await freshPage(host);
    await page.startup.openDatabase();
    const raw = await page.raw();

    const tables = await raw.select<{ name: string }>(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
    );
    expect(tables.map((t) => t.name)).toEqual([...TABLE_NAMES].sort());
    for (const t of TABLE_NAMES) expect(await columns(raw, t)).toEqual(SCHEMA_COLUMNS[t]);
    expect((await columns(raw, 'conversations')).length).toBe(6);
    expect((await columns(raw, 'messages')).length).toBe(34);

    const indexes = await raw.select<{ name: string }>(
      "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name",
    );
    expect(indexes.map((i) => i.name)).toEqual(ALL_INDEXES);

    expect(await settingsMap(raw)).toEqual({
      USER_ID: '',
      USER_EMAIL: '',
      AGENT_ID: '',
      ORVA_ENDPOINT: buildConfig.OVD_DEFAULT_PROXY_URL,
      VM1_AUTH_URL: buildConfig.OVD_DEFAULT_SIGNIN_URL,
      theme: 'dark',
      language: 'en',
      DB_VERSION: '1.12.0',
    });
    const [mode] = await raw.select<{ journal_mode: string }>('PRAGMA journal_mode');
    expect(mode?.journal_mode).toBe('wal');
    const count = async (t: string) => (await raw.select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${t}`))[0]?.n;
    expect(await count('lab_test_definitions')).toBe(9);
    expect(await count('help_articles')).toBe(48);
    expect(await count('help_faq')).toBe(20);
  });

  it('warns about a guarded index that fails and still creates the others', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failing = interceptTransport(host, (_c, a) => {
      if (sends(a.query, 'CREATE INDEX IF NOT EXISTS idx_outbox_due')) throw 'disk I/O error';
    });
    const page = await freshPage(failing);
    await page.db.getDb();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(
      '[db] index creation failed:',
      'CREATE INDEX IF NOT EXISTS idx_outbox_due ON outbox (next_retry_at, attempts)',
      'disk I/O error',
    );
    const indexes = await (await page.raw()).select<{ name: string }>(
      "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'",
    );
    expect(indexes.map((i) => i.name).sort()).toEqual(ALL_INDEXES.filter((name) => name !== 'idx_outbox_due'));
  });

  it('a second page start against the same file changes nothing and runs no migration', async () => {
    await (await freshPage(host)).db.getDb();
    const seen: string[] = [];
    const page = await freshPage(interceptTransport(host, (cmd, a) => void seen.push(String(a.query ?? cmd))));
    await page.db.getDb();
    expect(seen.filter((q) => sends(q, 'ALTER') || sends(q, 'DELETE FROM settings'))).toEqual([]);
    expect((await settingsMap(await page.raw())).DB_VERSION).toBe('1.12.0');
  });
});

describe('migrating older files', () => {
  it('gives a current file made before the usage index that index at its next open, and the token total reads it alone', async () => {
    const first = await freshPage(host);
    await first.db.getDb();
    const raw = await first.raw();
    await raw.execute('DROP INDEX idx_messages_user_role_usage');
    await raw.execute("UPDATE settings SET value = 'u' WHERE key = 'USER_ID'");
    await raw.execute(
      `INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES ('c', 'c', 'x', 'x', 'u')`,
    );
    await raw.execute(
      `INSERT INTO messages (id, conv_id, role, content, compressed_tokens, ts, user_id) VALUES
         ('a', 'c', 'assistant', '', 40, 't1', 'u'), ('b', 'c', 'user', '', 500, 't2', 'u'),
         ('d', 'c', 'assistant', '', 2, 't3', 'u'), ('e', 'c', 'assistant', '', 7000, 't4', 'someone else')`,
    );

    const page = await freshPage(host);
    await page.db.getDb();
    const plan = await raw.select<{ detail: string }>(
      "EXPLAIN QUERY PLAN SELECT SUM(compressed_tokens) FROM messages WHERE user_id = 'u' AND role = 'assistant'",
    );
    expect(plan.map((r) => r.detail).join()).toContain('COVERING INDEX idx_messages_user_role_usage');
    expect(await page.persistence.loadTotalTokensUsed()).toBe(42);
    expect((await settingsMap(raw)).DB_VERSION).toBe('1.12.0');
  });

  it('brings a 1.4.0 file to the full schema, gives owner-less rows to the stored user and purges secrets', async () => {
    await writeFixture(fixture140('user-a'));
    const page = await freshPage(host);
    await page.db.getDb();
    const raw = await page.raw();

    for (const t of TABLE_NAMES) expect(new Set(await columns(raw, t))).toEqual(new Set(SCHEMA_COLUMNS[t]));
    for (const t of ['conversations', 'messages', 'knowledge_docs', 'lab_results', 'analytics_events']) {
      const owners = await raw.select<{ user_id: string | null }>(`SELECT user_id FROM ${t}`);
      expect(owners).toEqual([{ user_id: 'user-a' }]);
    }
    const s = await settingsMap(raw);
    expect(s.DB_VERSION).toBe('1.12.0');
    expect(s.ORVA_API_KEY).toBeUndefined();
    expect(s.AUTH_TOKEN).toBeUndefined();
    expect(s.ORVA_ENDPOINT).toBe(buildConfig.OVD_DEFAULT_PROXY_URL);
    // Every row has its owner: nothing is left for a later user to adopt.
    expect(s.UNOWNED_ROWS_PENDING).toBeUndefined();
    // The migrated conversation reads as auto-titled; the repository sees the rows as the user's.
    expect(await page.persistence.loadConversations()).toEqual([
      { id: 'c1', title: 'Old', createdAt: '2024-01-01T00:00:00.000Z', updatedAt: '2024-01-01T00:00:00.000Z', autoTitled: true },
    ]);
    expect((await page.persistence.loadMessages('c1'))[0]).toMatchObject({ id: 'm1', customerSavings: 0.5, bonusBurn: 0 });
    // The report indexes are built over the rows that were there.
    const indexed = await raw.select<{ id: string }>(
      "SELECT id FROM messages INDEXED BY idx_messages_user_role_usage WHERE user_id = 'user-a' AND role = 'assistant'",
    );
    expect(indexed).toEqual([{ id: 'm1' }]);
  });

  it('leaves every owner empty when no user is stored, marked for the next signed-in user', async () => {
    await writeFixture(fixture140(''));
    const page = await freshPage(host);
    await page.db.getDb();
    const owners = await (await page.raw()).select('SELECT user_id FROM messages UNION ALL SELECT user_id FROM conversations');
    expect(owners).toEqual([{ user_id: null }, { user_id: null }]);
    expect((await settingsMap(await page.raw())).UNOWNED_ROWS_PENDING).toBe('1');
  });

  it('gives the first signed-in user the rows a migration left without an owner, once, with an audit row; the reset then removes them', async () => {
    await writeFixture(fixture140(''));
    const page = await freshPage(host);
    await page.startup.openDatabase();
    const { writeSignInIdentity } = await import('../signInIdentity');
    await writeSignInIdentity('user-1', 'kari@example.no');
    expect(await page.persistence.loadConversations()).toEqual([expect.objectContaining({ id: 'c1', title: 'Old' })]);
    expect(await page.persistence.loadKnowledgeDocs()).toEqual([expect.objectContaining({ id: 'k1' })]);
    const raw = await page.raw();
    expect(await raw.select("SELECT category, action, details FROM audit_log WHERE user_id = 'user-1'")).toEqual([
      {
        category: 'data',
        action: 'data.adopt.unowned',
        details: 'conversations=1 messages=1 knowledge_docs=1 lab_results=1 analytics_events=1',
      },
    ]);
    expect((await settingsMap(raw)).UNOWNED_ROWS_PENDING).toBeUndefined();

    // Once: the next user adopts nothing.
    await writeSignInIdentity('user-2', 'ola@example.no');
    expect(await page.persistence.loadConversations()).toEqual([]);
    expect(await raw.select("SELECT id FROM audit_log WHERE user_id = 'user-2'")).toEqual([]);

    await writeSignInIdentity('user-1', 'kari@example.no');
    expect(await page.persistence.wipeAllUserData()).toEqual({
      conversations: 1, messages: 1, knowledgeDocs: 1, labResults: 1, analyticsEvents: 1, auditEvents: 1,
    });
    for (const t of ['conversations', 'messages', 'knowledge_docs', 'lab_results', 'analytics_events', 'audit_log']) {
      expect(await raw.select(`SELECT id FROM ${t}`), t).toEqual([]);
    }
  });

  it.each([
    ['gives the queued writes to the user stored at the migration', 'user-a', [
      { id: 'w1', user_id: 'user-a', attempts: 2, last_error: 'HTTP 503: busy' },
      { id: 'w2', user_id: 'user-a', attempts: 6, last_error: 'HTTP 503: busy' },
    ]],
    ['makes the queued writes dead when nobody is stored, for they belong to no known account', '', [
      { id: 'w1', user_id: null, attempts: 6, last_error: 'queued before writes carried their account, with nobody signed in' },
      { id: 'w2', user_id: null, attempts: 6, last_error: 'HTTP 503: busy' },
    ]],
  ])('on a 1.11.0 file %s', async (_what, userId, rows) => {
    await (await freshPage(host)).db.getDb();
    const before = await (await freshPage(host)).raw();
    await before.execute('ALTER TABLE outbox DROP COLUMN user_id');
    await before.execute("UPDATE settings SET value = $1 WHERE key = 'USER_ID'", [userId]);
    await before.execute("UPDATE settings SET value = '1.11.0' WHERE key = 'DB_VERSION'");
    for (const [id, attempts] of [['w1', 2], ['w2', 6]] as const) {
      await before.execute(
        `INSERT INTO outbox (id, endpoint, method, body, headers, created_at, attempts, next_retry_at, last_error, kind, dedupe_key)
         VALUES ($1, '/api/me/autotopup', 'PUT', '{"enabled":true}', '{}', $2, $3, $2, 'HTTP 503: busy', 'autotopup', 'autotopup')`,
        // Recent, so the retention keeps the dead ones.
        [id, new Date(Date.now() - 60_000 + attempts).toISOString(), attempts],
      );
    }
    const page = await freshPage(host);
    await page.db.getDb();
    const raw = await page.raw();
    expect(await raw.select('SELECT id, user_id, attempts, last_error FROM outbox ORDER BY id')).toEqual(rows);
    expect((await settingsMap(raw)).DB_VERSION).toBe('1.12.0');
  });

  it('runs exactly the later steps on a 1.7.1 file and resets the endpoints', async () => {
    await writeFixture(fixture171());
    const alters: string[] = [];
    const page = await freshPage(
      interceptTransport(host, (_cmd, a) => {
        alters.push(...statementsOf(a.query).filter((q) => q.startsWith('ALTER')));
      }),
    );
    await page.db.getDb();
    expect(alters).toEqual([
      'ALTER TABLE messages ADD COLUMN mode TEXT',
      'ALTER TABLE messages ADD COLUMN first_turn INTEGER DEFAULT 0',
      'ALTER TABLE messages ADD COLUMN balance_estimated INTEGER DEFAULT 0',
      'ALTER TABLE messages ADD COLUMN listprice_usd REAL DEFAULT 0',
      'ALTER TABLE messages ADD COLUMN tier TEXT',
      'ALTER TABLE messages ADD COLUMN enterprise_discount_pct_applied REAL DEFAULT 0',
      'ALTER TABLE messages ADD COLUMN request_id TEXT',
      'ALTER TABLE models ADD COLUMN user_id TEXT',
      'ALTER TABLE models ADD COLUMN categories TEXT',
      'ALTER TABLE conversations ADD COLUMN auto_titled INTEGER NOT NULL DEFAULT 1',
      'ALTER TABLE messages ADD COLUMN recall_sources TEXT',
      'ALTER TABLE outbox ADD COLUMN user_id TEXT',
    ]);
    const raw = await page.raw();
    const s = await settingsMap(raw);
    expect(s).toMatchObject({
      DB_VERSION: '1.12.0',
      ORVA_ENDPOINT: buildConfig.OVD_DEFAULT_PROXY_URL,
      VM1_AUTH_URL: buildConfig.OVD_DEFAULT_SIGNIN_URL,
      // The orphan conversation waits for the next signed-in user.
      UNOWNED_ROWS_PENDING: '1',
    });
    expect(s.REFRESH_TOKEN).toBeUndefined();
    // The back-fill belongs to 1.5.0, which this file already had.
    const owners = await raw.select('SELECT id, user_id, auto_titled FROM conversations ORDER BY id');
    expect(owners).toEqual([
      { id: 'c1', user_id: 'user-b', auto_titled: 1 },
      { id: 'c2', user_id: null, auto_titled: 1 },
    ]);
  });

  it.each(['1.12.0', '2.0'])('leaves a file at %s alone', async (version) => {
    await (await freshPage(host)).db.getDb();
    const before = await (await freshPage(host)).raw();
    await before.execute(
      `INSERT OR REPLACE INTO settings (key, value) VALUES ('DB_VERSION', $1), ('ORVA_ENDPOINT', 'https://mine.example'), ('AUTH_TOKEN', 'left')`,
      [version],
    );
    const alters: string[] = [];
    const page = await freshPage(
      interceptTransport(host, (_c, a) => void alters.push(...statementsOf(a.query).filter((q) => q.startsWith('ALTER')))),
    );
    await page.db.getDb();
    expect(alters).toEqual([]);
    expect(await settingsMap(await page.raw())).toMatchObject({
      DB_VERSION: version,
      ORVA_ENDPOINT: 'https://mine.example',
      AUTH_TOKEN: 'left',
    });
  });

  it('stops before writing the version when an ALTER fails for a real reason, and retries at the next start', async () => {
    await writeFixture(fixture171());
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failing = interceptTransport(host, (_c, a) => {
      if (String(a.query).includes('ADD COLUMN tier')) throw 'database or disk is full';
    });
    const page = await freshPage(failing);
    await expect(page.db.getDb()).rejects.toBe('database or disk is full');
    const raw = await page.raw();
    expect((await settingsMap(raw)).DB_VERSION).toBe('1.7.1');
    // The handle stays available to later callers of this page.
    await expect(page.db.getDb()).resolves.toBeDefined();

    const next = await freshPage(host);
    await next.db.getDb();
    const nextRaw = await next.raw();
    expect((await settingsMap(nextRaw)).DB_VERSION).toBe('1.12.0');
    expect(await columns(nextRaw, 'messages')).toContain('tier');
  });

  it('tries the columns one by one when their one transaction fails, and still completes the file', async () => {
    await writeFixture(fixture171());
    let refused = 0;
    const once = interceptTransport(host, (_c, a) => {
      if (sends(a.query, 'BEGIN IMMEDIATE') && sends(a.query, 'ALTER TABLE') && refused++ === 0) throw 'database is locked';
    });
    const page = await freshPage(once);
    await page.db.getDb();
    const raw = await page.raw();
    expect(refused).toBe(1);
    expect((await settingsMap(raw)).DB_VERSION).toBe('1.12.0');
    expect(await columns(raw, 'messages')).toEqual(expect.arrayContaining(['mode', 'tier', 'request_id', 'recall_sources']));
  });

  it('does not trust a "duplicate column" answer: a still-missing column keeps the version unwritten', async () => {
    await writeFixture(fixture171());
    const lying = interceptTransport(host, (_c, a) => {
      if (String(a.query).includes('ADD COLUMN request_id')) throw 'duplicate column name: request_id';
    });
    const page = await freshPage(lying);
    await expect(page.db.getDb()).rejects.toThrow(/messages lacks request_id/);
    expect((await settingsMap(await page.raw())).DB_VERSION).toBe('1.7.1');
  });
});

describe('retention', () => {
  it('prunes audit rows older than two years and dead outbox rows past seven days, at the boundaries', async () => {
    await (await freshPage(host)).db.getDb();
    const raw = await (await freshPage(host)).raw();
    const now = Date.now();
    const minute = 60_000;
    const day = 86_400_000;
    const twoYearsAgo = new Date(now);
    twoYearsAgo.setUTCFullYear(twoYearsAgo.getUTCFullYear() - 2);
    const iso = (ms: number) => new Date(ms).toISOString();
    for (const [id, ts] of [
      ['old', iso(twoYearsAgo.getTime() - minute)],
      ['young', iso(twoYearsAgo.getTime() + minute)],
    ]) {
      await raw.execute(
        "INSERT INTO audit_log (id, user_id, category, action, ts) VALUES ($1, 'u', 'auth', 'auth.logout', $2)",
        [id!, ts!],
      );
    }
    for (const [id, attempts, retry] of [
      ['dead-8d', 6, iso(now - 8 * day)],
      ['dead-6d', 6, iso(now - 6 * day)],
      ['alive-8d', 5, iso(now - 8 * day)],
      ['alive-old', 5, iso(now - 800 * day)],
    ] as const) {
      await raw.execute(
        "INSERT INTO outbox (id, endpoint, method, created_at, attempts, next_retry_at, kind) VALUES ($1, '/x', 'POST', $3, $2, $3, 'k')",
        [id, attempts, retry],
      );
    }
    const page = await freshPage(host);
    await page.db.getDb();
    const r = await page.raw();
    expect((await r.select<{ id: string }>('SELECT id FROM audit_log')).map((x) => x.id)).toEqual(['young']);
    expect((await r.select<{ id: string }>('SELECT id FROM outbox ORDER BY id')).map((x) => x.id)).toEqual([
      'alive-8d',
      'alive-old',
      'dead-6d',
    ]);
  });
});

describe('getDb and the start-up open', () => {
  it('opens once for twenty concurrent first calls; the start-up open resolves after the seeders, the others after pruning', async () => {
    const events: string[] = [];
    const counting = interceptTransport(host, (cmd, a) => {
      const q = String(a.query ?? '');
      if (cmd === 'plugin:sql|load') events.push('load');
      else if (q.startsWith('PRAGMA foreign_keys')) events.push('pragma');
      else if (sends(q, 'CREATE TABLE IF NOT EXISTS conversations')) events.push('schema');
      else if (q.startsWith('DELETE FROM outbox')) events.push('prune');
      else if (q.startsWith('INSERT OR REPLACE INTO lab_test_definitions')) events.push('lab');
      else if (q.startsWith('INSERT OR IGNORE INTO help_')) events.push('help');
    });
    const page = await freshPage(counting);
    const calls = Array.from({ length: 20 }, (_, i) =>
      (i === 0 ? page.startup.openDatabase() : page.db.getDb()).then((h) => {
        events.push(`resolved:${i}`);
        return h;
      }),
    );
    const handles = await Promise.all(calls);
    expect(new Set(handles).size).toBe(1);
    expect(events.filter((e) => e === 'load')).toHaveLength(1);
    expect(events.filter((e) => e === 'pragma')).toHaveLength(1);
    expect(events.filter((e) => e === 'schema')).toHaveLength(1);
    const prune = events.indexOf('prune');
    const lastLab = events.lastIndexOf('lab');
    // Help content is seeded before the lab catalogue, and both after the schema.
    expect(events.indexOf('help')).toBeGreaterThan(prune);
    expect(events.lastIndexOf('help')).toBeLessThan(events.indexOf('lab'));
    for (let i = 1; i < 20; i++) {
      expect(events.indexOf(`resolved:${i}`)).toBeGreaterThan(prune);
      expect(events.indexOf(`resolved:${i}`)).toBeLessThan(lastLab);
    }
    expect(events.indexOf('resolved:0')).toBeGreaterThan(lastLab);
    // Later calls get the same handle at once.
    await expect(page.db.getDb()).resolves.toBe(handles[0]);
    expect(events.filter((e) => e === 'load')).toHaveLength(1);
  });

  it('does not remember a failed load: the next call opens afresh', async () => {
    let loads = 0;
    const flaky = interceptTransport(host, (cmd) => {
      if (cmd === 'plugin:sql|load' && ++loads === 1) throw 'unable to open database file';
    });
    const page = await freshPage(flaky);
    const [a, b] = await Promise.allSettled([page.db.getDb(), page.db.getDb()]);
    expect(a).toEqual({ status: 'rejected', reason: 'unable to open database file' });
    expect(b).toEqual({ status: 'rejected', reason: 'unable to open database file' });
    await expect(page.db.getDb()).resolves.toBeDefined();
    expect(loads).toBe(2);
  });

  it('fails the open callers on a schema failure but hands the handle to later calls without a second run', async () => {
    let creates = 0;
    const failing = interceptTransport(host, (_c, a) => {
      if (sends(a.query, 'CREATE TABLE IF NOT EXISTS outbox') && ++creates === 1) throw 'disk I/O error';
    });
    const page = await freshPage(failing);
    const results = await Promise.allSettled([page.db.getDb(), page.db.getDb()]);
    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected']);
    await expect(page.db.getDb()).resolves.toBeDefined();
    expect(creates).toBe(1);
  });

  it('seeds once for concurrent start-up opens, which all resolve after the seeders', async () => {
    const events: string[] = [];
    const page = await freshPage(
      interceptTransport(host, (_c, a) => {
        if (String(a.query).startsWith('INSERT OR REPLACE INTO lab_test_definitions')) events.push('lab');
      }),
    );
    const opens = [0, 1, 2].map((i) => page.startup.openDatabase().then(() => void events.push(`resolved:${i}`)));
    await Promise.all(opens);
    expect(events.filter((e) => e === 'lab')).toHaveLength(1);
    expect(events.slice(-3).sort()).toEqual(['resolved:0', 'resolved:1', 'resolved:2']);
    await page.startup.openDatabase();
    expect(events.filter((e) => e === 'lab')).toHaveLength(1);
  });

  it("reports a seeder's failure only to the start-up open, which tries again at its next call", async () => {
    let locked = true;
    const failing = interceptTransport(host, (_c, a) => {
      if (locked && String(a.query).startsWith('INSERT OR REPLACE INTO lab_test_definitions')) {
        locked = false;
        throw 'database is locked';
      }
    });
    const page = await freshPage(failing);
    const [first, second] = await Promise.allSettled([page.startup.openDatabase(), page.db.getDb()]);
    expect(first).toEqual({ status: 'rejected', reason: 'database is locked' });
    expect(second.status).toBe('fulfilled');
    // The failure is not remembered: the next start-up open seeds again.
    await expect(page.startup.openDatabase()).resolves.toBe(await page.db.getDb());
  });

  it('warns about a failed PRAGMA and goes on', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failing = interceptTransport(host, (_c, a) => {
      if (String(a.query) === 'PRAGMA journal_mode = WAL') throw 'cannot change into wal mode';
    });
    const page = await freshPage(failing);
    await page.db.getDb();
    expect(warn).toHaveBeenCalledWith('[db] PRAGMA journal_mode = WAL failed:', 'cannot change into wal mode');
    expect((await settingsMap(await page.raw())).DB_VERSION).toBe('1.12.0');
  });
});

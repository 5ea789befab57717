import { beforeEach, describe, expect, it } from 'vitest';
import { interceptTransport } from '../test/testHost';
import { DbHandle } from './db/handle';
import { HELP_ARTICLES, HELP_FAQS } from './helpContent';
import { type HelpArticle, type HelpFaqEntry, seedHelpContent } from './helpService';
import { setTransport } from './host/channel';
import { Database } from './host/sql';
import { useHostHarness } from './host/testing/harness';

// The real host's SQL plug-in, through the headless harness.
const fixture = useHostHarness();

// The two help tables as the schema creates them.
const SCHEMA = `
DROP TABLE IF EXISTS help_articles;
DROP TABLE IF EXISTS help_faq;
CREATE TABLE help_articles (id TEXT PRIMARY KEY, category TEXT NOT NULL, lang TEXT NOT NULL DEFAULT 'en',
  sort_order INTEGER DEFAULT 0, title TEXT NOT NULL, body TEXT NOT NULL, icon TEXT DEFAULT 'info');
CREATE TABLE help_faq (id TEXT PRIMARY KEY, lang TEXT NOT NULL DEFAULT 'en', sort_order INTEGER DEFAULT 0,
  question TEXT NOT NULL, answer TEXT NOT NULL);
`;

type Raw = { exec(sql: string): Promise<unknown>; all<T>(sql: string): Promise<T[]> };

/** The preloaded database with fresh help tables; `statements` records the seeder's writes. */
async function openDb(): Promise<{ db: DbHandle; raw: Raw; statements: string[] }> {
  const statements: string[] = [];
  setTransport(
    interceptTransport(fixture.harness, (cmd, args) => {
      const query = String(args.query ?? '');
      if (cmd === 'plugin:sql|execute' && query.startsWith('INSERT OR IGNORE INTO help_')) statements.push(query);
    }),
  );
  const handle = await Database.load('sqlite:ovd.db');
  await handle.execute(SCHEMA);
  const raw: Raw = { exec: (sql) => handle.execute(sql), all: (sql) => handle.select(sql) };
  return { db: new DbHandle(handle), raw, statements };
}

const articles = (raw: Raw) => raw.all<HelpArticle>('SELECT * FROM help_articles ORDER BY rowid');
const faqs = (raw: Raw) => raw.all<HelpFaqEntry>('SELECT * FROM help_faq ORDER BY rowid');

describe('seedHelpContent', () => {
  let env: Awaited<ReturnType<typeof openDb>>;
  beforeEach(async () => {
    env = await openDb();
  });

  it('fills a new database with 48 articles and 20 questions under their ids', async () => {
    await seedHelpContent(env.db);
    const a = await articles(env.raw);
    const q = await faqs(env.raw);
    expect(a).toHaveLength(48);
    expect(q).toHaveLength(20);
    expect(a.slice(0, 24).every((r) => r.lang === 'en')).toBe(true);
    expect(a.slice(24).every((r) => r.lang === 'nb')).toBe(true);
    expect(a.find((r) => r.id === 'help-en-chat-210')).toMatchObject({
      category: 'chat',
      lang: 'en',
      sort_order: 210,
      title: 'Quick Commands',
      icon: 'zap',
    });
    expect(a.find((r) => r.id === 'help-nb-troubleshooting-1130')?.title).toBe('QuickChat vises ikke');
    expect(q.find((r) => r.id === 'faq-nb-30')).toMatchObject({ lang: 'nb', sort_order: 30 });
    expect(q.map((r) => r.id).slice(0, 10)).toEqual(HELP_FAQS.map((f) => `faq-en-${f.sortOrder}`));
  });

  it('writes nothing on a second open', async () => {
    await seedHelpContent(env.db);
    const before = env.statements.length;
    await env.raw.exec("UPDATE help_articles SET title = 'edited' WHERE id = 'help-en-chat-200'");
    await env.raw.exec("DELETE FROM help_faq WHERE id = 'faq-en-10'");
    await seedHelpContent(env.db);
    expect(env.statements.length).toBe(before);
    expect((await articles(env.raw)).find((r) => r.id === 'help-en-chat-200')?.title).toBe('edited');
    expect(await faqs(env.raw)).toHaveLength(19);
  });

  it('adds the Norwegian rows to a database with English articles only and keeps the English rows', async () => {
    await env.raw.exec(
      "INSERT INTO help_articles (id, category, lang, sort_order, title, body, icon) VALUES ('help-en-chat-200', 'chat', 'en', 200, 'Old title', 'Old body', 'info')",
    );
    await seedHelpContent(env.db);
    const a = await articles(env.raw);
    expect(a).toHaveLength(48);
    expect(a.filter((r) => r.lang === 'nb')).toHaveLength(24);
    expect(a.find((r) => r.id === 'help-en-chat-200')).toMatchObject({ title: 'Old title', body: 'Old body' });
    expect(await faqs(env.raw)).toHaveLength(20);
  });

  it('passes a failing statement to the caller', async () => {
    await env.raw.exec('DROP TABLE help_faq');
    await expect(seedHelpContent(env.db)).rejects.toMatch(/help_faq/);
  });
});

describe('built-in help content', () => {
  const categories = [
    'getting-started',
    'chat',
    'models',
    'savings',
    'knowledge-base',
    'lab',
    'analytics',
    'settings',
    'profile',
    'quickchat',
    'troubleshooting',
  ];
  const icons = new Set([
    'info', 'message-square', 'zap', 'sliders-horizontal', 'book-open', 'flask-conical', 'bar-chart-3',
    'settings', 'user', 'wifi-off', 'clock', 'alert-triangle', 'keyboard', 'key', 'target', 'pin',
    'log-out', 'layout', 'brain', 'palette',
  ]);

  it('has 24 articles in sort order whose categories come in the chip order', () => {
    expect(HELP_ARTICLES).toHaveLength(24);
    const orders = HELP_ARTICLES.map((a) => a.sortOrder);
    expect([...orders].sort((x, y) => x - y)).toEqual(orders);
    expect([...new Set(HELP_ARTICLES.map((a) => a.category))]).toEqual(categories);
    expect(HELP_ARTICLES.every((a) => icons.has(a.icon))).toBe(true);
  });

  it('says that only a page fetched by its address is cut to 50,000 characters, not a file', () => {
    const uploading = HELP_ARTICLES.find((a) => a.category === 'knowledge-base' && a.sortOrder === 500)!;
    for (const [lang, limit, page] of [
      ['en', '50,000', 'web page'],
      ['nb', '50 000', 'nettside'],
    ] as const) {
      const lines = uploading[lang].body.split('\n').filter((l) => l.includes(limit));
      expect(lines).toHaveLength(1);
      expect(lines[0]).toContain(page);
      expect(lines[0]).toContain('5 MB');
    }
    const all = HELP_ARTICLES.flatMap((a) => [a.en.body, a.nb.body]).join('\n');
    expect(all.match(/50[, ]000/g)).toHaveLength(2);
  });

  it('has bodies of several lines and one-paragraph answers in both languages', () => {
    for (const a of HELP_ARTICLES) {
      for (const lang of ['en', 'nb'] as const) {
        expect(a[lang].body.split('\n').length).toBeGreaterThan(3);
        expect(a[lang].title.trim()).not.toBe('');
      }
    }
    expect(HELP_FAQS.map((q) => q.sortOrder)).toEqual([10, 20, 30, 40, 50, 60, 70, 80, 90, 100]);
    for (const q of HELP_FAQS) {
      for (const lang of ['en', 'nb'] as const) {
        expect(q[lang].answer).not.toContain('\n');
        expect(q[lang].question.endsWith('?')).toBe(true);
      }
    }
  });
});

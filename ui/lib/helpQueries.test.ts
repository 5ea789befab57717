// The help centre's queries on a seeded database, through the real host's SQL plug-in.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { interceptTransport, startTestHost, type TestHost } from '../test/testHost';
import { freshPage } from '../test/page';
import { HELP_ARTICLES, HELP_FAQS } from './helpContent';

let host: TestHost;
const sent: { query: string; values: unknown[] }[] = [];
let help: typeof import('./helpService');
let raw: Awaited<ReturnType<Awaited<ReturnType<typeof freshPage>>['raw']>>;

beforeAll(async () => {
  host = await startTestHost();
  const page = await freshPage(
    interceptTransport(host, (cmd, a) => {
      if (cmd === 'plugin:sql|select') sent.push({ query: String(a.query), values: a.values as unknown[] });
    }),
  );
  await page.startup.openDatabase(); // opens, migrates and seeds the database
  raw = await page.raw();
  help = await import('./helpService');
  // A language of its own, so the seeded rows stay as built: its category
  // "lab" first appears at a higher sort order than "chat" but holds the smallest one.
  for (const [id, category, order] of [['x1', 'lab', 900], ['x2', 'chat', 300], ['x3', 'lab', 100]] as const) {
    await raw.execute(
      "INSERT INTO help_articles (id, category, lang, sort_order, title, body, icon) VALUES ($1, $2, 'xx', $3, 't', 'b', 'info')",
      [id, category, order],
    );
  }
});
afterAll(() => host.stop());

/** ASCII-only lower case, as SQLite's LIKE compares letters. */
const asciiLower = (s: string) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());
const containsLike = (text: string, query: string) => asciiLower(text).includes(asciiLower(query));

const ids = (rows: { id: string }[]) => rows.map((r) => r.id);
const articleIds = (lang: 'en' | 'nb', test: (a: (typeof HELP_ARTICLES)[number]) => boolean) =>
  HELP_ARTICLES.filter(test).map((a) => `help-${lang}-${a.category}-${a.sortOrder}`);

describe('reading the help content', () => {
  it('gives each language its 24 articles and 10 questions by sort order, with the columns as stored', async () => {
    for (const lang of ['en', 'nb'] as const) {
      const articles = await help.getHelpArticles(lang);
      expect(ids(articles)).toEqual(articleIds(lang, () => true));
      expect(Object.keys(articles[0]!)).toEqual(['id', 'category', 'lang', 'sort_order', 'title', 'body', 'icon']);
      expect(articles[4]).toMatchObject({ category: 'chat', sort_order: 210, icon: 'zap', lang });
      const faqs = await help.getHelpFaqs(lang);
      expect(ids(faqs)).toEqual(HELP_FAQS.map((q) => `faq-${lang}-${q.sortOrder}`));
      expect(Object.keys(faqs[0]!)).toEqual(['id', 'lang', 'sort_order', 'question', 'answer']);
    }
    expect(await help.getHelpArticles('fr')).toEqual([]);
  });

  it('orders the categories by their smallest sort order', async () => {
    const order = ['getting-started', 'chat', 'models', 'savings', 'knowledge-base', 'lab', 'analytics', 'settings', 'profile', 'quickchat', 'troubleshooting'];
    expect(await help.getHelpCategories('en')).toEqual(order);
    expect(await help.getHelpCategories('nb')).toEqual(order);
    expect(await help.getHelpCategories('xx')).toEqual(['lab', 'chat']);
  });
});

describe('searching', () => {
  it.each([
    ['en', 'quick'],
    ['en', 'QUICK'],
    ['en', 'QuIcKcHaT'],
    ['nb', 'første'],
    ['nb', 'FØRSTE'],
    ['nb', 'Første'],
  ] as const)('matches %s articles for %s in title or body, folding ASCII letters only', async (lang, query) => {
    const found = ids(await help.searchHelpArticles(lang, query));
    expect(found).toEqual(articleIds(lang, (a) => containsLike(a[lang].title, query) || containsLike(a[lang].body, query)));
  });

  it('really finds something, and leaves Norwegian letters of another case unmatched', async () => {
    expect((await help.searchHelpArticles('en', 'QUICK')).length).toBeGreaterThanOrEqual(2);
    const lower = ids(await help.searchHelpArticles('nb', 'første'));
    expect(lower).toContain('help-nb-getting-started-110');
    expect(ids(await help.searchHelpArticles('nb', 'FØRSTE'))).not.toContain('help-nb-getting-started-110');
  });

  it('treats % and _ in a query as LIKE wildcards', async () => {
    expect(await help.searchHelpArticles('en', '%')).toHaveLength(24);
    const plus = ids(await help.searchHelpArticles('en', 'Alt+L'));
    const any = ids(await help.searchHelpArticles('en', 'Alt_L'));
    expect(plus).toContain('help-en-quickchat-1000');
    expect(any).toEqual(expect.arrayContaining(plus));
  });

  it('searches the questions of one language in question and answer, by sort order', async () => {
    for (const [lang, query] of [['en', 'CREDITS'], ['nb', 'kreditter'], ['en', 'linux']] as const) {
      const found = ids(await help.searchHelpFaqs(lang, query));
      const expected = HELP_FAQS.filter((q) => containsLike(q[lang].question, query) || containsLike(q[lang].answer, query));
      expect(found).toEqual(expected.map((q) => `faq-${lang}-${q.sortOrder}`));
      expect(found.length).toBeGreaterThan(0);
    }
  });

  it('sends the query only as a bound value inside the pattern', async () => {
    const hostile = "x'); DROP TABLE help_articles; --";
    sent.length = 0;
    expect(await help.searchHelpArticles('en', hostile)).toEqual([]);
    expect(await help.searchHelpFaqs('en', hostile)).toEqual([]);
    expect(sent.map((s) => s.query.includes('DROP'))).toEqual([false, false]);
    expect(sent.map((s) => s.values)).toEqual([
      ['en', `%${hostile}%`, `%${hostile}%`],
      ['en', `%${hostile}%`, `%${hostile}%`],
    ]);
    expect(await help.getHelpArticles('en')).toHaveLength(24);
  });
});

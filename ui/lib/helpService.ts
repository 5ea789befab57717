// The help centre's rows in the database: seeding of the built-in content.
import type { DbHandle } from './db/handle';
import { parameterRows, sql } from './db/sql';
import { HELP_ARTICLES, HELP_FAQS, type HelpCategory, type HelpLanguage } from './helpContent';

/** A row of `help_articles`, with its column names. */
export interface HelpArticle {
  id: string;
  category: string;
  lang: string;
  sort_order: number;
  title: string;
  body: string;
  icon: string;
}

/** A row of `help_faq`, with its column names. */
export interface HelpFaqEntry {
  id: string;
  lang: string;
  sort_order: number;
  question: string;
  answer: string;
}

export const HELP_LANGUAGES: readonly HelpLanguage[] = ['en', 'nb'];

export const helpArticleId = (lang: HelpLanguage, category: HelpCategory, sortOrder: number): string =>
  `help-${lang}-${category}-${sortOrder}`;

export const helpFaqId = (lang: HelpLanguage, sortOrder: number): string => `faq-${lang}-${sortOrder}`;

/** The 48 built-in article rows: English first, then Norwegian, each in table order. */
export function builtInHelpArticles(): HelpArticle[] {
  return HELP_LANGUAGES.flatMap((lang) =>
    HELP_ARTICLES.map((a) => ({
      id: helpArticleId(lang, a.category, a.sortOrder),
      category: a.category,
      lang,
      sort_order: a.sortOrder,
      title: a[lang].title,
      body: a[lang].body,
      icon: a.icon,
    })),
  );
}

/** The 20 built-in question rows: English first, then Norwegian. */
export function builtInHelpFaqs(): HelpFaqEntry[] {
  return HELP_LANGUAGES.flatMap((lang) =>
    HELP_FAQS.map((q) => ({
      id: helpFaqId(lang, q.sortOrder),
      lang,
      sort_order: q.sortOrder,
      question: q[lang].question,
      answer: q[lang].answer,
    })),
  );
}

/**
 * Writes the built-in help content while a language has no articles: once
 * both "en" and "nb" have at least one article row, nothing is written (so a
 * later version's texts never replace seeded ones). Otherwise every built-in
 * article and then every question is inserted with INSERT OR IGNORE, leaving
 * rows whose id exists untouched. A failing statement is passed to the caller.
 */
export async function seedHelpContent(db: DbHandle): Promise<void> {
  const counts = await db.select<{ lang: string; n: number }>(
    sql`SELECT lang, COUNT(*) AS n FROM help_articles WHERE lang IN (${'en'}, ${'nb'}) GROUP BY lang`,
  );
  const seeded = new Set(counts.filter((c) => Number(c.n) > 0).map((c) => c.lang));
  if (HELP_LANGUAGES.every((lang) => seeded.has(lang))) return;

  // One statement per table: each inserts its rows in order, as many single
  // inserts would, in one commit instead of one per row.
  const articles = builtInHelpArticles().map((a) => [a.id, a.category, a.lang, a.sort_order, a.title, a.body, a.icon]);
  await db.execute(sql`INSERT OR IGNORE INTO help_articles (id, category, lang, sort_order, title, body, icon)
      VALUES ${parameterRows(articles)}`);
  const faqs = builtInHelpFaqs().map((q) => [q.id, q.lang, q.sort_order, q.question, q.answer]);
  await db.execute(sql`INSERT OR IGNORE INTO help_faq (id, lang, sort_order, question, answer)
      VALUES ${parameterRows(faqs)}`);
}

// The help centre's reads, kept in their own module so views import one.
export * from './helpQueries';

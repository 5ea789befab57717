// The help centre's reads: the articles, categories and questions of one
// language, and the search over them. Re-exported by helpService, the
// module views import. Every value is a bound parameter; a search text
// reaches SQL only inside the LIKE pattern "%" + text + "%", so "%" and "_"
// in it act as LIKE wildcards, and LIKE folds the case of ASCII letters only.
import { getDb } from './db';
import { sql } from './db/sql';
import type { HelpArticle, HelpFaqEntry } from './helpService';

const containing = (query: string): string => '%' + query + '%';

/** All article rows of `lang`, by `sort_order`. */
export async function getHelpArticles(lang: string): Promise<HelpArticle[]> {
  const db = await getDb();
  return db.select<HelpArticle>(
    sql`SELECT id, category, lang, sort_order, title, body, icon FROM help_articles WHERE lang = ${lang} ORDER BY sort_order, id`,
  );
}

/** The article rows of `lang` whose title or body contains `query`, by `sort_order`. */
export async function searchHelpArticles(lang: string, query: string): Promise<HelpArticle[]> {
  const db = await getDb();
  const pattern = containing(query);
  return db.select<HelpArticle>(
    sql`SELECT id, category, lang, sort_order, title, body, icon FROM help_articles
        WHERE lang = ${lang} AND (title LIKE ${pattern} OR body LIKE ${pattern}) ORDER BY sort_order, id`,
  );
}

/** The distinct categories of `lang`'s articles, each placed by its smallest `sort_order`. */
export async function getHelpCategories(lang: string): Promise<string[]> {
  const db = await getDb();
  const rows = await db.select<{ category: string }>(
    sql`SELECT category FROM help_articles WHERE lang = ${lang} GROUP BY category ORDER BY MIN(sort_order), category`,
  );
  return rows.map((r) => r.category);
}

/** All question rows of `lang`, by `sort_order`. */
export async function getHelpFaqs(lang: string): Promise<HelpFaqEntry[]> {
  const db = await getDb();
  return db.select<HelpFaqEntry>(
    sql`SELECT id, lang, sort_order, question, answer FROM help_faq WHERE lang = ${lang} ORDER BY sort_order, id`,
  );
}

/** The question rows of `lang` whose question or answer contains `query`, by `sort_order`. */
export async function searchHelpFaqs(lang: string, query: string): Promise<HelpFaqEntry[]> {
  const db = await getDb();
  const pattern = containing(query);
  return db.select<HelpFaqEntry>(
    sql`SELECT id, lang, sort_order, question, answer FROM help_faq
        WHERE lang = ${lang} AND (question LIKE ${pattern} OR answer LIKE ${pattern}) ORDER BY sort_order, id`,
  );
}

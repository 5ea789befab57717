// The help centre's two searches through the page's own modules and the web
// view's channel, beside the very same statements sent bare as
// plugin:sql|select, in one run: bundled by tests/e2e/help-bench.mjs and
// injected into the test build's page. Exposes one function on the window.
// Not a test: it returns figures for the bench to print beside its targets.
import { call } from '../../lib/host/channel';
import { Database, type SqlValue } from '../../lib/host/sql';
import { searchHelpArticles, searchHelpFaqs } from '../../lib/helpQueries';

export interface SearchFigures {
  /** Median over batches of the mean milliseconds per call. */
  serviceMs: number;
  bareMs: number;
  rows: number;
}

export interface HelpSearchOptions {
  query?: string;
  batches?: number;
  batchSize?: number;
  extraArticles?: number;
}

interface Statement {
  query: string;
  values: SqlValue[];
}

const median = (xs: readonly number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

/** The select statements `run` sends, as the SQL plug-in receives them. */
async function statementsOf(run: () => Promise<unknown>): Promise<Statement[]> {
  const original = Database.prototype.select;
  const seen: Statement[] = [];
  Database.prototype.select = function (this: Database, query: string, values: SqlValue[] = []) {
    seen.push({ query, values });
    return original.call(this, query, values);
  } as typeof original;
  try {
    await run();
  } finally {
    Database.prototype.select = original;
  }
  return seen;
}

/** Service and bare batches alternate, each going first in every other pair, so both meet the same load. */
async function compare(service: () => Promise<unknown[]>, options: Required<HelpSearchOptions>): Promise<SearchFigures> {
  // The first call also opens the page's database handle, with selects of its own.
  const rows = (await service()).length;
  const statements = await statementsOf(service);
  if (statements.length !== 1) throw new Error(`the search sent ${statements.length} selects, not one`);
  const bare = () => call<unknown[]>('plugin:sql|select', { db: 'sqlite:ovd.db', ...statements[0]! });
  for (let i = 0; i < options.batchSize; i++) await Promise.all([service(), bare()]);
  const timeBatch = async (f: () => Promise<unknown>) => {
    const t0 = performance.now();
    for (let i = 0; i < options.batchSize; i++) await f();
    return (performance.now() - t0) / options.batchSize;
  };
  const serviceTimes: number[] = [];
  const bareTimes: number[] = [];
  for (let b = 0; b < options.batches; b++) {
    if (b % 2) bareTimes.push(await timeBatch(bare));
    serviceTimes.push(await timeBatch(service));
    if (!(b % 2)) bareTimes.push(await timeBatch(bare));
  }
  return { serviceMs: median(serviceTimes), bareMs: median(bareTimes), rows };
}

async function measure(options: HelpSearchOptions = {}) {
  const o: Required<HelpSearchOptions> = { query: 'proxy', batches: 21, batchSize: 20, extraArticles: 10_000, ...options };
  const seeded = {
    articles: await compare(() => searchHelpArticles('en', o.query), o),
    faqs: await compare(() => searchHelpFaqs('en', o.query), o),
  };

  // Extra English articles of about 600 characters; one in a hundred mentions the query.
  const raw = await Database.load('sqlite:ovd.db');
  await raw.execute(
    `INSERT INTO help_articles (id, category, lang, sort_order, title, body, icon)
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
     SELECT 'bench-' || i, 'bench', 'en', 5000 + i, 'Bench article ' || i,
            substr(replace(hex(randomblob(300)), 'A', ' '), 1, 600) || CASE WHEN i % 100 = 0 THEN ' ' || $2 ELSE '' END,
            'info' FROM n`,
    [o.extraArticles, o.query],
  );
  try {
    const extra = await compare(() => searchHelpArticles('en', o.query), { ...o, batchSize: 3 });
    return { seeded, extra };
  } finally {
    await raw.execute(`DELETE FROM help_articles WHERE category = 'bench'`);
  }
}

(globalThis as unknown as { __ovdHelpSearchBench: typeof measure }).__ovdHelpSearchBench = measure;

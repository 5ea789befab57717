// The repository's speed measures, shared by the two benchmarks that run
// them: through the headless harness's pipe (persistence.bench.ts) and
// through the real web view's channel of the test build (channel/, driven by
// tests/e2e/bench.mjs). Not a test: it prints figures beside their targets.
import type { Message } from '../lib/chatTypes';
import type * as Repository from '../lib/persistence';

export interface RepositoryUnderTest {
  persistence: Pick<
    typeof Repository,
    'saveConversation' | 'saveMessage' | 'loadMessages' | 'loadTotalSavings' | 'loadTotalTokensUsed'
  >;
  /** One raw statement with its $n parameters on the same database, for the set-up. */
  execute(statement: string, params: (string | number)[]): Promise<unknown>;
}

export interface RepositoryFigures {
  saves: number;
  savesPerSecond: number;
  loadSize: number;
  loadMedianMs: number;
  /** Messages in the table when the totals are summed. */
  totalRows: number;
  totalSavingsMedianMs: number;
  totalTokensUsedMedianMs: number;
}

export interface MeasureOptions {
  saves?: number;
  loadSize?: number;
  bulkRows?: number;
  runs?: number;
}

export const median = (xs: readonly number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

/** An answer shaped like a real one: usage fields, keywords, sources and a trust block. */
const answer = (i: number, convId: string): Message => ({
  id: `${convId}-m${i}`,
  convId,
  role: i % 2 ? 'assistant' : 'user',
  content: `Message ${i}: ${'lorem ipsum dolor sit amet '.repeat(8)}`,
  ts: new Date(Date.UTC(2026, 0, 1) + i * 1000).toISOString(),
  tokensSaved: 120,
  compressedTokens: 300,
  originalTokens: 420,
  customerSavings: 0.0012,
  recallKeywords: ['alpha', 'beta'],
  recallSources: [{ snippet: 'an earlier remark', score: 0.8 }],
  qrnData: { confidence: 0.9, level: '', sources: [], alignment: '', alignmentChecks: [], processId: '', processSteps: [], sourceCount: 0 },
  requestId: `req-${i}`,
});

const BENCH_USER = 'bench-user';

/**
 * Saves `saves` messages one by one, loads a `loadSize`-message conversation
 * `runs` times, then adds `bulkRows` rows in one statement and sums the
 * totals `runs` times. Signs in the bench user for the duration.
 */
export async function measureRepository(r: RepositoryUnderTest, options: MeasureOptions = {}): Promise<RepositoryFigures> {
  const { saves = 10_000, loadSize = 2_000, bulkRows = 100_000, runs = 21 } = options;
  const p = r.persistence;
  await r.execute(`UPDATE settings SET value = $1 WHERE key = 'USER_ID'`, [BENCH_USER]);
  for (const id of ['bench-save', 'bench-load', 'bench-bulk']) {
    await p.saveConversation({ id, title: id, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });
  }

  let t0 = performance.now();
  for (let i = 0; i < saves; i++) await p.saveMessage(answer(i, 'bench-save'));
  const savesPerSecond = saves / ((performance.now() - t0) / 1000);

  for (let i = 0; i < loadSize; i++) await p.saveMessage(answer(i, 'bench-load'));
  const loads: number[] = [];
  for (let run = 0; run < runs; run++) {
    t0 = performance.now();
    const rows = await p.loadMessages('bench-load');
    loads.push(performance.now() - t0);
    if (rows.length !== loadSize) throw new Error(`expected ${loadSize} messages, got ${rows.length}`);
  }

  // One statement fills the table with rows shaped like saved answers.
  await r.execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
     INSERT INTO messages (id, conv_id, role, content, tokens_saved, compressed_tokens, cost_with_orva,
       cost_without_orva, customer_savings, ts, user_id)
     SELECT 'bench-bulk-' || i, 'bench-bulk', CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END, 'x', 100, 250,
       0.001, 0.002, CASE WHEN i % 3 = 0 THEN 0 ELSE 0.0007 END, printf('2026-01-01T00:00:%06d.000Z', i), $2
     FROM n`,
    [bulkRows, BENCH_USER],
  );
  const savings: number[] = [];
  const used: number[] = [];
  for (let run = 0; run < runs; run++) {
    t0 = performance.now();
    await p.loadTotalSavings();
    savings.push(performance.now() - t0);
    t0 = performance.now();
    await p.loadTotalTokensUsed();
    used.push(performance.now() - t0);
  }
  return {
    saves,
    savesPerSecond,
    loadSize,
    loadMedianMs: median(loads),
    totalRows: saves + loadSize + bulkRows,
    totalSavingsMedianMs: median(savings),
    totalTokensUsedMedianMs: median(used),
  };
}

/** The figures as printed lines, each with its target. */
export function formatRepositoryFigures(through: string, f: RepositoryFigures): string[] {
  const n = (x: number) => x.toLocaleString('en-US');
  const label = (text: string) => `${through}: ${text}`.padEnd(72);
  return [
    `${label(`saveMessage x ${n(f.saves)}`)} ${f.savesPerSecond.toFixed(0).padStart(8)} saves/s (target >= 2,000)`,
    `${label(`loadMessages (${n(f.loadSize)} messages), median`)} ${f.loadMedianMs.toFixed(1).padStart(8)} ms (target <= 100)`,
    `${label(`loadTotalSavings (${n(f.totalRows)} messages), median`)} ${f.totalSavingsMedianMs.toFixed(1).padStart(8)} ms (target <= 50)`,
    `${label(`loadTotalTokensUsed (${n(f.totalRows)} messages), median`)} ${f.totalTokensUsedMedianMs.toFixed(1).padStart(8)} ms (target <= 50)`,
  ];
}

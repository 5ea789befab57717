// Benchmark (not a test) of the repository through the page's channel and
// the host's SQL plug-in: saving messages one by one, loading a long
// conversation, and the savings aggregate over a large table. Prints its
// own summary with the targets; run by scripts/bench
// (npx vitest run -c bench/vitest.config.ts).
import { afterAll, beforeAll, describe, it } from 'vitest';
import type { Message } from '../lib/chatTypes';
import { freshPage } from '../test/page';
import { startTestHost, type TestHost } from '../test/testHost';

let host: TestHost;
let page: Awaited<ReturnType<typeof freshPage>>;
const lines: string[] = [];

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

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

describe('repository through the channel and the SQL plug-in', () => {
  beforeAll(async () => {
    host = await startTestHost();
    page = await freshPage(host);
    await page.db.getDb();
    const raw = await page.raw();
    await raw.execute("UPDATE settings SET value = 'bench-user' WHERE key = 'USER_ID'");
    for (const id of ['save', 'load', 'bulk']) {
      await page.persistence.saveConversation({
        id,
        title: id,
        createdAt: '2026-01-01T00:00:00.000Z',
        updatedAt: '2026-01-01T00:00:00.000Z',
      });
    }
  });

  afterAll(async () => {
    console.log(lines.join('\n'));
    await host.stop();
  });

  it('saveMessage x 10,000', async () => {
    const t0 = performance.now();
    for (let i = 0; i < 10_000; i++) await page.persistence.saveMessage(answer(i, 'save'));
    const s = (performance.now() - t0) / 1000;
    lines.push(`saveMessage x 10,000: ${(10_000 / s).toFixed(0)} saves/s (target >= 2,000)`);
  });

  it('loadMessages of a 2,000-message conversation', async () => {
    for (let i = 0; i < 2000; i++) await page.persistence.saveMessage(answer(i, 'load'));
    const times: number[] = [];
    for (let run = 0; run < 21; run++) {
      const t0 = performance.now();
      const rows = await page.persistence.loadMessages('load');
      times.push(performance.now() - t0);
      if (rows.length !== 2000) throw new Error(`expected 2,000 messages, got ${rows.length}`);
    }
    lines.push(`loadMessages (2,000 messages): median ${median(times).toFixed(1)} ms (target <= 100 ms)`);
  });

  it('loadTotalSavings over 100,000 messages', async () => {
    const raw = await page.raw();
    // One statement fills the table with rows shaped like saved answers.
    await raw.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
       INSERT INTO messages (id, conv_id, role, content, tokens_saved, compressed_tokens, cost_with_orva,
         cost_without_orva, customer_savings, ts, user_id)
       SELECT 'bulk-' || i, 'bulk', CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END, 'x', 100, 250, 0.001,
         0.002, CASE WHEN i % 3 = 0 THEN 0 ELSE 0.0007 END, printf('2026-01-01T00:00:%06d.000Z', i), 'bench-user'
       FROM n`,
    );
    const savings: number[] = [];
    const used: number[] = [];
    for (let run = 0; run < 21; run++) {
      let t0 = performance.now();
      await page.persistence.loadTotalSavings();
      savings.push(performance.now() - t0);
      t0 = performance.now();
      await page.persistence.loadTotalTokensUsed();
      used.push(performance.now() - t0);
    }
    lines.push(`loadTotalSavings (112,000 messages): median ${median(savings).toFixed(1)} ms (target <= 50 ms)`);
    lines.push(`loadTotalTokensUsed (112,000 messages): median ${median(used).toFixed(1)} ms (target <= 50 ms)`);
  });
});

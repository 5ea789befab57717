// Benchmark (not a test) of the reports, logs and exports: building the PDF
// reports and a large CSV in the page, and the report and log queries over
// 100,000 messages through the channel and the host's SQL plug-in. Prints
// its own summary with the targets, and beside the queries and the CSV their
// ratio to a floor measured in the same run (the repository's one-scan
// savings total over the same rows; joining the same cells with no quoting
// rule), since a shared or slow machine moves every figure alike; run by
// scripts/bench (npx vitest run -c bench/vitest.config.ts).
import { afterAll, beforeAll, describe, it } from 'vitest';
import type { DailyUsagePoint } from '../lib/dashboardTypes';
import type { RequestLogRow } from '../lib/logs/requestLog';
import type { ModelUsageRow } from '../lib/reports/modelsReport';
import { freshPage } from '../test/page';
import { context, snapshot } from '../test/reportFixtures';
import { startTestHost, type TestHost } from '../test/testHost';

let host: TestHost;
let page: Awaited<ReturnType<typeof freshPage>>;
const lines: string[] = [];

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

/** The median of 21 timed runs after 3 untimed ones (the first loads the PDF writer). */
async function time(run: () => Promise<unknown> | unknown): Promise<number> {
  for (let i = 0; i < 3; i++) await run();
  const times: number[] = [];
  for (let i = 0; i < 21; i++) {
    const t0 = performance.now();
    await run();
    times.push(performance.now() - t0);
  }
  return median(times);
}

const report = (name: string, ms: number, target: number, floor?: { name: string; ms: number }) =>
  lines.push(
    `${name}: median ${ms.toFixed(1)} ms (target <= ${target} ms)` +
      (floor ? `, ${(ms / floor.ms).toFixed(2)} x ${floor.name}` : ''),
  );

describe('reports, logs and exports', () => {
  beforeAll(async () => {
    host = await startTestHost();
    page = await freshPage(host);
    await page.db.getDb();
    const raw = await page.raw();
    await raw.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', 'bench-user')");
    await raw.execute(
      "INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES ('bench', 'Bench', '2026-01-01', '2026-01-01', 'bench-user')",
    );
    await raw.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
       INSERT INTO models (id, name, provider, provider_key, input_price_per_1k, output_price_per_1k, updated_at)
       SELECT 'model-' || i, 'Model ' || i, 'provider-' || (i % 4), 'p', 0.001, 0.002, '2026-01-01' FROM n`,
    );
    // 100,000 messages, half of them answers over 40 models; every fifth
    // answer recalled context, with keywords in the JSON or the older comma form.
    await raw.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
       INSERT INTO messages (id, conv_id, role, content, tokens_saved, recall_count, compression_ratio, original_tokens,
         compressed_tokens, cost_without_orva, model_used, recall_keywords, ts, customer_charge, customer_savings,
         tokens_saved_customer, tokens_saved_orvaco, listprice_usd, user_id)
       SELECT 'bench-' || i, 'bench', CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END,
         '### Answer ' || i || char(10) || '- ' || substr('lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore', 1, 60 + i % 40),
         120, CASE WHEN i % 10 = 1 THEN 1 + i % 3 ELSE 0 END, CASE WHEN i % 3 = 0 THEN 62 ELSE 0.58 END, 420, 300, 0.004,
         'model-' || (i % 40),
         CASE WHEN i % 10 = 1 THEN '["alpha","beta","k' || (i % 37) || '"]' WHEN i % 10 = 3 THEN 'gamma, k' || (i % 23) ELSE NULL END,
         printf('2026-01-01T00:00:%06d.000Z', i), 0.002, 0.0012, 72, 48, 0, 'bench-user'
       FROM n`,
    );
    await raw.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
       INSERT INTO audit_log (id, user_id, category, action, details, ts)
       SELECT 'audit-' || i, 'bench-user', 'export', 'export.csv.requests', 'rows=' || i, printf('2026-01-01T00:00:%06d.000Z', i) FROM n`,
    );
  });

  afterAll(async () => {
    console.log(lines.join('\n'));
    await host.stop();
  });

  it('PDF reports', async () => {
    const [klima, total, models] = await Promise.all([
      import('../lib/reports/klimaReport'),
      import('../lib/reports/totalReport'),
      import('../lib/reports/modelsReport'),
    ]);
    const ctx = context('nb');
    const daily30: DailyUsagePoint[] = Array.from({ length: 30 }, (_, i) => ({
      date: `2026-11-${String(i + 1).padStart(2, '0')}`,
      customerChargeUsd: i / 10,
      tokensUsed: 1000 * i,
      customerSavingsUsd: i / 20,
      requestCount: i,
    }));
    const s = snapshot();
    const usage = { ...s, billing: { ...s.billing, daily30 } };
    const rows: ModelUsageRow[] = Array.from({ length: 200 }, (_, i) => ({
      model: `model-${i}-2026-01-01`,
      provider: `provider-${i % 4}`,
      requestCount: 1000 - i,
      tokens: 123_456 * i,
      spentUsd: i / 3,
      savingsUsd: i / 7,
      sharePct: 0.5,
    }));
    report('climate PDF', await time(() => klima.buildKlimaReportPdf(ctx, s, 'year')), 100);
    report('usage PDF (30 days)', await time(() => total.buildTotalReportPdf(ctx, usage, 'month')), 150);
    report('per-model PDF (200 models)', await time(() => models.buildModelsReportPdf(ctx, rows)), 300);
  });

  it('report and log queries over 100,000 messages', async () => {
    const [models, trelm, requests, recall, audit] = await Promise.all([
      import('../lib/reports/modelsReport'),
      import('../lib/reports/trelmReport'),
      import('../lib/logs/requestLog'),
      import('../lib/logs/recallLog'),
      import('../lib/logs/auditLog'),
    ]);
    const floor = { name: 'loadTotalSavings', ms: await time(() => page.persistence.loadTotalSavings()) };
    lines.push(`floor: loadTotalSavings over the same 100,000 messages: median ${floor.ms.toFixed(1)} ms (its target <= 50 ms)`);
    report('compression aggregate with keywords', await time(() => trelm.loadCompressionData()), 100, floor);
    report('per-model query', await time(() => models.loadModelUsage()), 50, floor);
    report('recall log (1,000 rows)', await time(() => recall.loadRecallLog()), 100, floor);
    report('request log (500 rows)', await time(() => requests.loadRequestLog()), 30, floor);
    report('audit log (2,000 rows)', await time(() => audit.loadAuditLog()), 50, floor);
  });

  it('CSV of 100,000 rows', async () => {
    const { buildRequestLogCsv } = await import('../lib/logs/requestLog');
    const rows: RequestLogRow[] = Array.from({ length: 100_000 }, (_, i) => ({
      ts: new Date(Date.UTC(2026, 0, 1) + i * 1000).toISOString(),
      model: i % 100 === 0 ? 'model "quoted", odd' : `model-${i % 40}`,
      tokensIn: 300 + (i % 50),
      tokensOut: 900,
      recall: i % 3,
      cost: 0.0000123 * i,
    }));
    const cells = rows.map((r) => [r.ts, r.model, r.tokensIn, r.tokensOut, r.recall, r.cost.toFixed(6)]);
    const floor = { name: 'plain join', ms: await time(() => cells.map((c) => c.join(',')).join('\n')) };
    lines.push(`floor: joining the same 100,000 rows' cells: median ${floor.ms.toFixed(1)} ms`);
    report('request log CSV (100,000 rows)', await time(() => buildRequestLogCsv(rows)), 150, floor);
  });
});

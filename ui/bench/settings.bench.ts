// Benchmark (not a test) of the profile diagnostics' two heavy tools
// through the headless harness: the local data reset (`wipeAllUserData`)
// over 10,000 conversations, 100,000 messages and 5,000 rows in each other
// table, against the same statements (bound the same way, the same
// pragmas) in the sqlite3 program on a copy of the same file; and the
// synchronisation diagnosis over the stand-in's 17 loopback endpoints
// against 17 bare `http_request` calls of the same addresses and headers.
// Medians, printed with their targets; run by scripts/bench (npx vitest run
// -c bench/vitest.config.ts).
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { appConfigDir, HostHarness } from '../lib/host/testing/harness';
import { accountPage } from '../test/accountPage';
import { installMemoryStorage } from '../test/memoryStorage';
import { median } from './repositoryMeasures';

const lines: string[] = [];
const USER = 'bench-user';
const WIPE_ROUNDS = 3;
const DIAGNOSIS_ROUNDS = 21;

/** The reset's statements as the repository sends them, in its order. */
const COUNTED = ['conversations', 'messages', 'knowledge_docs', 'lab_results', 'analytics_events', 'audit_log'];
const DELETED = ['messages', 'conversations', 'knowledge_docs', 'lab_results', 'analytics_events', 'audit_log'];
const sqliteScript = [
  'PRAGMA foreign_keys = ON;',
  'PRAGMA synchronous = NORMAL;',
  'PRAGMA busy_timeout = 10000;',
  `.parameter set $1 '${USER}'`,
  ...COUNTED.map((t) => `SELECT COUNT(*) AS n FROM ${t} WHERE user_id = $1;`),
  ...DELETED.map((t) => `DELETE FROM ${t} WHERE user_id = $1;`),
  '',
].join('\n');

/** 10,000 conversations of 10 messages each and 5,000 rows in each other table, all of one user. */
const SEED = [
  `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
   INSERT INTO conversations (id, title, created_at, updated_at, user_id)
   SELECT 'c' || i, 'Conversation ' || i, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', '${USER}' FROM n`,
  `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
   INSERT INTO messages (id, conv_id, role, content, ts, user_id)
   SELECT 'm' || i, 'c' || (i / 10), CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END,
          'Message ' || i || ' lorem ipsum dolor sit amet', '2026-01-01T00:00:00.000Z', '${USER}' FROM n`,
  `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
   INSERT INTO knowledge_docs (id, filename, content, created_at, user_id)
   SELECT 'k' || i, 'doc' || i || '.md', 'Content ' || i, '2026-01-01T00:00:00.000Z', '${USER}' FROM n`,
  `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
   INSERT INTO lab_results (id, test_type, run_at, result_json, user_id)
   SELECT 'l' || i, 'recall', '2026-01-01T00:00:00.000Z', '{}', '${USER}' FROM n`,
  `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
   INSERT INTO analytics_events (id, event_type, ts, user_id)
   SELECT 'e' || i, 'chat', '2026-01-01T00:00:00.000Z', '${USER}' FROM n`,
  `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
   INSERT INTO audit_log (id, user_id, category, action, ts)
   SELECT 'a' || i, '${USER}', 'chat', 'chat.send', '2026-01-01T00:00:00.000Z' FROM n`,
];

describe('profile diagnostics', () => {
  let standin: Standin;
  let harness: HostHarness;
  let configHome: string;

  beforeAll(async () => {
    configHome = mkdtempSync(join(tmpdir(), 'ovd-bench-settings-'));
    standin = await Standin.start();
    installMemoryStorage();
    harness = await HostHarness.start({ configHome, env: standin.env() });
  });

  afterAll(async () => {
    await harness?.stop();
    await standin?.stop();
    if (configHome) rmSync(configHome, { recursive: true, force: true });
    console.log(['', '== profile diagnostics', ...lines, ''].join('\n'));
  });

  it('resets the local data of 10,000 conversations and 100,000 messages', async () => {
    const page = await accountPage(harness);
    await page.db.getDb();
    const raw = await page.raw();
    await raw.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', $1)", [USER]);
    const file = join(appConfigDir(configHome), 'ovd.db');
    const copy = join(configHome, 'copy.db');
    const wipes: number[] = [];
    const sqlite: number[] = [];
    for (let round = 0; round < WIPE_ROUNDS; round++) {
      for (const statement of SEED) await raw.execute(statement, []);
      // The copy holds the same pages: everything in the main file, nothing left in the log.
      // The host's own checkpoint of the log may be under way; this one then
      // reports busy and is tried again.
      for (;;) {
        const [result] = await raw.select<{ busy: number }>('PRAGMA wal_checkpoint(TRUNCATE)', []);
        if (result?.busy === 0) break;
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      copyFileSync(file, copy);
      let t0 = performance.now();
      const counts = await page.persistence.wipeAllUserData();
      wipes.push(performance.now() - t0);
      if (counts.messages !== 100_000 || counts.auditEvents !== 5_000) throw new Error(`unexpected counts ${JSON.stringify(counts)}`);
      t0 = performance.now();
      execFileSync('sqlite3', ['-batch', copy], { input: sqliteScript, stdio: ['pipe', 'ignore', 'inherit'] });
      sqlite.push(performance.now() - t0);
      for (const suffix of ['', '-wal', '-shm']) rmSync(copy + suffix, { force: true });
    }
    const wipe = median(wipes);
    const floor = median(sqlite);
    lines.push(
      `wipeAllUserData over 10,000 conversations, 100,000 messages, 4 x 5,000 rows: median ${wipe.toFixed(0)} ms (target <= 2,000 ms), ` +
        `${(wipe / floor).toFixed(2)} x the sqlite3 program's same statements on a copy (${floor.toFixed(0)} ms; target <= 1.3 x)`,
    );
  });

  it('probes the 17 endpoints of the synchronisation diagnosis', async () => {
    const page = await accountPage(harness);
    const { access_token: token } = await standin.signIn(page.signInTarget);
    const diagnosis = await import('../lib/syncDiagnosis');
    const base = page.accountServer.getAuthBaseUrl().replace(/\/$/, '');
    const headers = { Accept: 'application/json', Authorization: `Bearer ${token}` };
    const bare = async () => {
      for (const path of diagnosis.SYNC_DIAGNOSIS_ENDPOINTS) {
        await page.commands.invoke('http_request', { req: { url: base + path, method: 'GET', headers, body: null } });
      }
    };
    const runs = { diagnosis: [] as number[], bare: [] as number[] };
    // Warm both, then alternate so that a load spike falls on both alike.
    await diagnosis.runSyncDiagnosis();
    await bare();
    for (let i = 0; i < DIAGNOSIS_ROUNDS; i++) {
      let t0 = performance.now();
      await diagnosis.runSyncDiagnosis();
      runs.diagnosis.push(performance.now() - t0);
      t0 = performance.now();
      await bare();
      runs.bare.push(performance.now() - t0);
    }
    const d = median(runs.diagnosis);
    const b = median(runs.bare);
    lines.push(
      `runSyncDiagnosis over 17 loopback endpoints: median ${d.toFixed(1)} ms, ${(d / b).toFixed(2)} x 17 bare http_request calls ` +
        `(${b.toFixed(1)} ms; target <= 1.2 x)`,
    );
  });
});

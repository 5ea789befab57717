// Benchmark (not a test) of the outbox through the headless harness and
// the loopback stand-in: draining 1,000 due rows against 1,000 back-to-back
// http_request PUTs of the same shape in the same run (target ratio <= 1.3),
// a drain pass that finds nothing due among 10,000 dead and 1,000 future
// rows (median of 21, target <= 5 ms), and a pass over 1,000 due rows of the
// signed-in user beside 1,000 due rows of another user against a pass over
// the 1,000 own rows alone (median of 7 alternating pairs, target ratio
// <= 1.1). Prints its own summary; run by scripts/bench (npx vitest run -c
// bench/vitest.config.ts).
import { afterAll, beforeAll, it } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { accountPage } from '../test/accountPage';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';

const ROWS = 1000;
const RUNS = 3;
/** Alternating pairs of passes of the other-user measure. */
const PAIRS = 7;
let standin: Standin;
let host: TestHost;
const lines: string[] = [];

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

beforeAll(async () => {
  standin = await Standin.start();
  host = await startTestHost({ env: standin.env() });
  installMemoryStorage();
});

afterAll(async () => {
  console.log(lines.join('\n'));
  await host?.stop();
  await standin?.stop();
});

it('outbox drains', async () => {
  const page = await accountPage(host);
  const set = await page.signInWith(standin);
  await page.db.getDb();
  const themeWrite = { endpoint: '/api/me/theme', method: 'PUT', body: { theme: 'dark' }, kind: 'theme' };
  const url = page.accountServer.accountAddress(themeWrite.endpoint);

  const plain: number[] = [];
  const drained: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    let t0 = performance.now();
    for (let i = 0; i < ROWS; i++) {
      await page.commands.invoke('http_request', {
        req: {
          url,
          method: 'PUT',
          headers: {
            Accept: 'application/json',
            'Content-Type': 'application/json',
            Authorization: `Bearer ${set.access_token}`,
            'Idempotency-Key': `bench-${run}-${i}`,
          },
          body: '{"theme":"dark"}',
        },
      });
    }
    plain.push(performance.now() - t0);

    for (let i = 0; i < ROWS; i++) await page.outbox.enqueueOutbox(themeWrite);
    t0 = performance.now();
    await page.outbox.drainOutbox();
    drained.push(performance.now() - t0);
    if ((await page.outbox.countPendingOutbox()) !== 0) throw new Error('the drain left rows behind');
  }
  const ratio = median(drained) / median(plain);
  lines.push(
    `outbox: draining ${ROWS} due rows ${(median(drained) / 1000).toFixed(2)} s vs ${ROWS} http_request PUTs ${(median(plain) / 1000).toFixed(2)} s: ratio ${ratio.toFixed(2)} (target <= 1.30)`,
  );

  // 10,000 dead rows and 1,000 waiting ones; nothing is due.
  const raw = await page.raw();
  const now = Date.now();
  await raw.execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 11000)
     INSERT INTO outbox (id, endpoint, method, body, headers, created_at, attempts, next_retry_at, last_error, kind, dedupe_key)
     SELECT 'bench-' || i, '/api/me/theme', 'PUT', '{"theme":"dark"}', '{}', $1,
            CASE WHEN i <= 10000 THEN 6 ELSE 2 END,
            CASE WHEN i <= 10000 THEN $1 ELSE $2 END, 'HTTP 503: busy', 'theme', NULL FROM n`,
    [new Date(now - 60_000).toISOString(), new Date(now + 3_600_000).toISOString()],
  );
  const passes: number[] = [];
  for (let run = 0; run < 21; run++) {
    const t0 = performance.now();
    await page.outbox.drainOutbox();
    passes.push(performance.now() - t0);
  }
  const requests = (await standin.requests('PUT account /api/me/theme')).length;
  if (requests !== 2 * RUNS * ROWS) throw new Error(`a pass with nothing due sent requests (${requests})`);
  lines.push(`outbox: a drain pass over 10,000 dead and 1,000 future rows: median ${median(passes).toFixed(2)} ms (target <= 5 ms)`);
});

it('outbox drains beside another user\'s rows', async () => {
  const page = await accountPage(host);
  await page.signInWith(standin, { claims: { sub: 'bench-user' } });
  const raw = await page.raw();
  await raw.execute('DELETE FROM outbox');
  const themeWrite = { endpoint: '/api/me/theme', method: 'PUT', body: { theme: 'dark' }, kind: 'theme' };
  const othersDue = () =>
    raw.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS})
       INSERT INTO outbox (id, endpoint, method, body, headers, created_at, attempts, next_retry_at, last_error, kind, dedupe_key, user_id)
       SELECT 'other-' || i, '/api/me/theme', 'PUT', '{"theme":"light"}', '{}', $1, 0, $1, NULL, 'theme', NULL, 'another-user' FROM n`,
      [new Date(Date.now() - 60_000).toISOString()],
    );
  /** One pass over 1,000 own due rows, beside 1,000 of another user or alone; its time. */
  const pass = async (beside: boolean): Promise<number> => {
    if (beside) await othersDue();
    for (let i = 0; i < ROWS; i++) await page.outbox.enqueueOutbox(themeWrite);
    const t0 = performance.now();
    await page.outbox.drainOutbox();
    const took = performance.now() - t0;
    if ((await page.outbox.countPendingOutbox()) !== 0) throw new Error('the drain left own rows behind');
    const left = await raw.select<{ n: number }>("SELECT COUNT(*) AS n FROM outbox WHERE user_id = 'another-user'");
    if (left[0]!.n !== (beside ? ROWS : 0)) throw new Error('the drain touched another user\'s rows');
    await raw.execute("DELETE FROM outbox WHERE user_id = 'another-user'");
    return took;
  };
  const alone: number[] = [];
  const beside: number[] = [];
  for (let run = 0; run < PAIRS; run++) {
    // Alternating which comes first, so a drift of the machine falls on both.
    if (run % 2 === 0) {
      alone.push(await pass(false));
      beside.push(await pass(true));
    } else {
      beside.push(await pass(true));
      alone.push(await pass(false));
    }
  }
  const light = await standin.requests((r) => r.endpoint === 'PUT account /api/me/theme' && r.body.includes('light'));
  if (light.length !== 0) throw new Error(`another user's rows were sent (${light.length})`);
  const ratio = median(beside) / median(alone);
  lines.push(
    `outbox: a pass over ${ROWS} own due rows beside ${ROWS} of another user ${(median(beside) / 1000).toFixed(2)} s vs the ${ROWS} own rows alone ${(median(alone) / 1000).toFixed(2)} s: ratio ${ratio.toFixed(3)} (target <= 1.10)`,
  );
});

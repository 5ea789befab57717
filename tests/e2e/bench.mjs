// Benchmark (not a test): command round trips of the test build, timed in
// the page with performance.now() and printed as plain lines with their
// targets. Every raw call posts what the page's channel posts (the JSON text
// of {cmd, args}, ui/lib/host/channel.ts). Run inside a desktop session: scripts/with-desktop node tests/e2e/bench.mjs
//   a no-op command (plugin:app|version): OVD_BENCH_CALLS calls (default
//     2,000), the median over batches of 100 of the mean per call (the page's
//     timer is coarse, so single calls are not timed one by one); its target
//     is a ratio to the bare window's channel, in 25-main-loop.sh;
//   a 10,000-row plugin:sql|select delivered to the page and parsed: the
//     median of OVD_BENCH_SELECTS runs (default 20), over a temporary table
//     of the preloaded database (target <= 4.5 x the one-line-change floor
//     measured in the same run, tests/e2e/lib/frameFloor.mjs);
//   getAccessToken with a valid token (through the test build's page seam)
//     against one raw get_credential round trip, in interleaved batches of
//     50: the median of the per-batch ratios (target <= 1.3);
//   the page's repository through the web view's channel: the measures of
//     ui/bench/repositoryMeasures.ts (saveMessage x 10,000, loading a
//     2,000-message conversation, the totals over 112,000 messages), bundled
//     with the page's own modules and run in the test build's page. The same
//     measures through the headless harness are ui/bench/persistence.bench.ts.
import { floorLine, lineChangeFloor } from './lib/frameFloor.mjs';
import { buildPageScript } from './lib/pageScript.mjs';
import { Driver } from './lib/webdriver.mjs';

const calls = Math.max(1000, Number(process.env.OVD_BENCH_CALLS ?? 2000));
const selects = Math.max(1, Number(process.env.OVD_BENCH_SELECTS ?? 20));
const batch = 100;

const repositoryScript = buildPageScript('bench/channel/vite.config.ts', 'repository-bench.js');
const repositoryOptions = JSON.parse(process.env.OVD_BENCH_REPOSITORY ?? '{}');
const driver = await Driver.start();
try {
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 120000 });
  await session.waitForTestId('db-ready', 30000);

  const noop = await session.executeAsync(
    `const [calls, batch, done] = arguments;
     const ipc = window.webkit.messageHandlers.ipc;
     const noop = () => ipc.postMessage(JSON.stringify({ cmd: 'plugin:app|version', args: {} }));
     (async () => {
       for (let i = 0; i < 100; i++) JSON.parse(await noop());
       const means = [];
       for (let b = 0; b < calls / batch; b++) {
         const t0 = performance.now();
         for (let i = 0; i < batch; i++) JSON.parse(await noop());
         means.push((performance.now() - t0) / batch);
       }
       let tick = Infinity;
       for (let i = 0, last = performance.now(); i < 100000; i++) {
         const now = performance.now();
         if (now > last) { tick = Math.min(tick, now - last); last = now; }
       }
       return { means, tick };
     })().then(done, (e) => done({ error: String(e) }));`,
    [calls, batch],
  );
  if (noop.error) throw new Error(noop.error);

  const token = await session.executeAsync(
    `const [batches, batch, done] = arguments;
     const ipc = window.webkit.messageHandlers.ipc;
     const { auth, credentials } = window.__ovdTest;
     const raw = async () =>
       JSON.parse(await ipc.postMessage(JSON.stringify({ cmd: 'get_credential', args: { key: 'AUTH_TOKEN' } })));
     (async () => {
       await credentials.storeCredential('AUTH_TOKEN', 'bench-access-token');
       localStorage.setItem('ovd_auth_expires_at', String(Date.now() + 3600000));
       for (let i = 0; i < 50; i++) { await raw(); await auth.getAccessToken(); }
       const ratios = [];
       const rawMeans = [];
       for (let b = 0; b < batches; b++) {
         let t0 = performance.now();
         for (let i = 0; i < batch; i++) await raw();
         const rawMean = (performance.now() - t0) / batch;
         t0 = performance.now();
         for (let i = 0; i < batch; i++) {
           if ((await auth.getAccessToken()) !== 'bench-access-token') throw new Error('getAccessToken gave no token');
         }
         ratios.push((performance.now() - t0) / batch / rawMean);
         rawMeans.push(rawMean);
       }
       await credentials.deleteCredential('AUTH_TOKEN');
       localStorage.removeItem('ovd_auth_expires_at');
       return { ratios, rawMeans };
     })().then(done, (e) => done({ error: String(e) }));`,
    [20, 50],
  );
  if (token.error) throw new Error(token.error);

  const rows = await session.executeAsync(
    `const [runs, done] = arguments;
     const ipc = window.webkit.messageHandlers.ipc;
     const call = async (cmd, args) => JSON.parse(await ipc.postMessage(JSON.stringify({ cmd, args })));
     (async () => {
       const db = 'sqlite:ovd.db';
       await call('plugin:sql|execute', { db, query: 'DROP TABLE IF EXISTS temp.ovd_bench_rows', values: [] });
       await call('plugin:sql|execute', {
         db,
         values: [],
         query: \`CREATE TEMP TABLE ovd_bench_rows AS
                  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
                  SELECT i AS id, 'conversation ' || i AS title, i * 0.25 AS score,
                         '2026-01-01T00:00:00.000Z' AS created_at, NULL AS note FROM n\`,
       });
       const times = [];
       let count = 0;
       for (let r = 0; r < runs; r++) {
         const t0 = performance.now();
         const got = await call('plugin:sql|select', { db, query: 'SELECT * FROM temp.ovd_bench_rows', values: [] });
         times.push(performance.now() - t0);
         count = got.length;
       }
       await call('plugin:sql|execute', { db, query: 'DROP TABLE temp.ovd_bench_rows', values: [] });
       return { times, count };
     })().then(done, (e) => done({ error: String(e) }));`,
    [selects],
  );
  if (rows.error) throw new Error(rows.error);

  await session.cmd('POST', '/timeouts', { script: 600000 });
  await session.execute(repositoryScript);
  // Runs for tens of seconds: longer than the client's default wait for an answer.
  const repository = await driver.request(
    'POST',
    `/session/${session.id}/execute/async`,
    {
      script: `const [options, done] = arguments;
               window.__ovdRepositoryBench(options).then((lines) => done({ lines }), (e) => done({ error: String(e) }));`,
      args: [repositoryOptions],
    },
    600000,
  );
  if (repository.error) throw new Error(repository.error);
  const floor = await lineChangeFloor(session);
  await session.close();

  const median = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    const m = s.length >> 1;
    return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
  };
  const label = (t) => t.padEnd(44);
  // Its target is the ratio to the bare window's channel, measured by 25-main-loop.sh (tests/bench/main-loop.mjs).
  console.log(`${label(`no-op round trip (${calls} calls)`)} ${median(noop.means).toFixed(3).padStart(8)} ms  (page timer step ${noop.tick.toFixed(3)} ms; its target: 25-main-loop)`);
  console.log(`${label('getAccessToken against get_credential')} ${median(token.ratios).toFixed(2).padStart(8)}     (target <= 1.30; get_credential ${median(token.rawMeans).toFixed(3)} ms)`);
  console.log(`${floorLine(`10,000-row select to the page (${selects} runs)`, median(rows.times), floor, 4.5, 44)}; ${rows.count} rows`);
  console.log(`${label('a one-line change to its paint (floor)')} ${floor.toFixed(1).padStart(8)} ms`);
  for (const line of repository.lines) console.log(line);
} finally {
  await driver.stop();
}

// Benchmark (not a test) of saving an export in the test build: a 1 MiB
// PDF written through write_binary_file by the page's own channel, as the
// reports save theirs (the bytes as a Uint8Array, the call, its answer),
// timed in the page with performance.now() by the script of
// ui/bench/channel/; beside it, in the same run, the same size written as
// text through write_text_file, the floor of one call carrying a megabyte.
// Medians of OVD_BENCH_WRITES runs (default 21) after 3 untimed ones. Run
// inside a desktop session: scripts/with-desktop node tests/e2e/reports.bench.mjs
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildPageScript } from './lib/pageScript.mjs';
import { Driver, makeHome } from './lib/webdriver.mjs';

const runs = Math.max(5, Number(process.env.OVD_BENCH_WRITES ?? 21));
const SIZE = 1024 * 1024;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const channelScript = buildPageScript('bench/channel/vite.config.ts', 'repository-bench.js');
const home = makeHome();
const driver = await Driver.start({ home });
try {
  const session = await driver.newSession();
  await session.waitForTestId('db-ready', 30000);
  await session.execute(channelScript);
  const binaryPath = join(home, 'bench.pdf');
  // Runs for tens of seconds on a loaded machine: longer than the client's default wait for an answer.
  const result = await driver.request(
    'POST',
    `/session/${session.id}/execute/async`,
    {
      script: `const [options, done] = arguments;
               window.__ovdWriteBench(options).then(done, (e) => done({ error: String(e) }));`,
      args: [{ binaryPath, textPath: join(home, 'bench.txt'), bytes: SIZE, runs }],
    },
    600000,
  );
  if (result.error) throw new Error(result.error);
  const written = readFileSync(binaryPath);
  if (written.length !== SIZE || written.reduce((s, b) => (s + b) % 1_000_003, 0) !== result.checksum) {
    throw new Error('write_binary_file wrote other bytes than it was given');
  }
  await session.close();
  const b = median(result.binary);
  const f = median(result.text);
  console.log(
    `${'1 MiB PDF through write_binary_file (median)'.padEnd(58)} ${b.toFixed(1).padStart(8)} ms  (target <= 150; ${(b / f).toFixed(2)} x the same size as text, ${f.toFixed(1)} ms)`,
  );
} finally {
  await driver.stop();
}

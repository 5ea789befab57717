// Benchmark (not a test) of saving an export in the test build: a 1 MiB
// PDF written through write_binary_file by the page's own channel, as the
// reports save theirs (the bytes as a Uint8Array, the call, its answer),
// timed in the page with performance.now() by the script of
// ui/bench/channel/; beside it, in the same run, the same size written as
// text through write_text_file, the floor of one call carrying a megabyte.
// Medians of OVD_BENCH_WRITES runs (default 21) after 3 untimed ones; the
// target is a ratio to the one-line-change floor measured in the same run
// (tests/e2e/lib/frameFloor.mjs: <= 4.5 x). Run
// inside a desktop session: scripts/with-desktop node tests/e2e/reports.bench.mjs
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { floorLine, lineChangeFloor } from './lib/frameFloor.mjs';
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
  const floor = await lineChangeFloor(session);
  await session.close();
  const b = median(result.binary);
  const f = median(result.text);
  console.log(floorLine('1 MiB PDF through write_binary_file (median)', b, floor, 4.5, 58));
  console.log(`${'  the same size as text (median)'.padEnd(58)} ${f.toFixed(1).padStart(8)} ms  (the PDF ${(b / f).toFixed(2)} x it)`);
  console.log(`${'  a one-line change to its paint (floor)'.padEnd(58)} ${floor.toFixed(1).padStart(8)} ms`);
} finally {
  await driver.stop();
}

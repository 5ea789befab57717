// Benchmark (not a test) of the repository through the headless harness's
// pipe and the host's SQL plug-in; the same measures run through the real
// web view's channel in tests/e2e/bench.mjs. Prints its own summary with the
// targets; run by scripts/bench (npx vitest run -c bench/vitest.config.ts).
import { afterAll, beforeAll, it } from 'vitest';
import { freshPage } from '../test/page';
import { startTestHost, type TestHost } from '../test/testHost';
import { formatRepositoryFigures, measureRepository } from './repositoryMeasures';

let host: TestHost;
const lines: string[] = [];

beforeAll(async () => {
  host = await startTestHost();
});

afterAll(async () => {
  console.log(lines.join('\n'));
  await host.stop();
});

it('repository through the harness', async () => {
  const page = await freshPage(host);
  await page.db.getDb();
  const raw = await page.raw();
  const figures = await measureRepository({ persistence: page.persistence, execute: (s, params) => raw.execute(s, params) });
  lines.push(...formatRepositoryFigures("the harness's pipe", figures));
});

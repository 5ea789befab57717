// The repository measures as a script for the real web view: bundled by
// ./vite.config.ts and injected into the test build's page by
// tests/e2e/bench.mjs, so the page's own modules run over the web view's
// channel to the host. Exposes one function on the window.
import { Database } from '../../lib/host/sql';
import * as persistence from '../../lib/persistence';
import { formatRepositoryFigures, measureRepository, type MeasureOptions } from '../repositoryMeasures';

async function measure(options: MeasureOptions): Promise<string[]> {
  const raw = await Database.load('sqlite:ovd.db');
  const figures = await measureRepository({ persistence, execute: (s, params) => raw.execute(s, params) }, options);
  return formatRepositoryFigures("the web view's channel", figures);
}

(globalThis as unknown as { __ovdRepositoryBench: typeof measure }).__ovdRepositoryBench = measure;

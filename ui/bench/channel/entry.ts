// Measures of the page's own modules over the web view's channel to the
// host, as a script for the real web view: bundled by ./vite.config.ts and
// injected into the test build's page by tests/e2e/bench.mjs (the
// repository) and tests/e2e/reports.bench.mjs (saving an export). Exposes
// one function on the window for each.
import { invoke } from '../../lib/host/commands';
import { Database } from '../../lib/host/sql';
import * as persistence from '../../lib/persistence';
import { formatRepositoryFigures, measureRepository, type MeasureOptions } from '../repositoryMeasures';

async function measure(options: MeasureOptions): Promise<string[]> {
  const raw = await Database.load('sqlite:ovd.db');
  const figures = await measureRepository({ persistence, execute: (s, params) => raw.execute(s, params) }, options);
  return formatRepositoryFigures("the web view's channel", figures);
}

export interface WriteBenchOptions {
  /** Where the two files go. */
  binaryPath: string;
  textPath: string;
  bytes: number;
  runs: number;
}

/**
 * Milliseconds of each timed call after 3 untimed ones: the bytes through
 * write_binary_file as the reports send theirs (a Uint8Array), then as the
 * floor the same number of characters through write_text_file. A PDF-like
 * mix of text and binary bytes; its checksum to compare with the file.
 */
async function measureWrites(o: WriteBenchOptions): Promise<{ binary: number[]; text: number[]; checksum: number }> {
  const bytes = new Uint8Array(o.bytes);
  const head = new TextEncoder().encode('%PDF-1.3\n');
  bytes.set(head);
  for (let i = head.length; i < bytes.length; i++) bytes[i] = i % 7 === 0 ? (i * 131) & 255 : 32 + ((i * 7) % 90);
  const text = 'x'.repeat(o.bytes);
  const time = async (run: () => Promise<unknown>): Promise<number[]> => {
    for (let i = 0; i < 3; i++) await run();
    const times: number[] = [];
    for (let i = 0; i < o.runs; i++) {
      const t0 = performance.now();
      await run();
      times.push(performance.now() - t0);
    }
    return times;
  };
  const binary = await time(() => invoke('write_binary_file', { path: o.binaryPath, contents: bytes }));
  const textTimes = await time(() => invoke('write_text_file', { path: o.textPath, contents: text }));
  let checksum = 0;
  for (const b of bytes) checksum = (checksum + b) % 1_000_003;
  return { binary, text: textTimes, checksum };
}

const bench = globalThis as unknown as { __ovdRepositoryBench: typeof measure; __ovdWriteBench: typeof measureWrites };
bench.__ovdRepositoryBench = measure;
bench.__ovdWriteBench = measureWrites;

// Runs the page's benchmarks (bench/*.bench.ts) with the page's build
// settings; kept apart from the tests, which never time anything.
import { defineConfig } from 'vitest/config';
import base from '../vite.config';

export default defineConfig({
  ...base,
  test: {
    ...base.test,
    include: ['bench/**/*.bench.ts'],
    testTimeout: 600_000,
    hookTimeout: 600_000,
    // One file at a time: the tests' workers would run several benchmarks
    // at once, each timing its figure and its floor beside the others' load.
    fileParallelism: false,
  },
});

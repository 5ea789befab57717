// Runs the page's benchmarks (bench/*.bench.ts) with the page's build
// settings; kept apart from the tests, which never time anything.
import { defineConfig } from 'vitest/config';
import base from '../vite.config';

export default defineConfig({
  ...base,
  test: { ...base.test, include: ['bench/**/*.bench.ts'], testTimeout: 600_000, hookTimeout: 600_000 },
});

// Bundles the channel measures (./entry.ts) into one classic script for
// tests/e2e/bench.mjs and tests/e2e/reports.bench.mjs, with the same build
// configuration as the page.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import base from '../../vite.config';

const here = dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  define: base.define,
  logLevel: 'warn',
  publicDir: false,
  build: {
    lib: { entry: resolve(here, 'entry.ts'), formats: ['iife'], name: 'ovdRepositoryBench', fileName: () => 'repository-bench.js' },
    emptyOutDir: true,
    minify: false,
    target: 'es2022',
  },
});

import { existsSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const here = dirname(fileURLToPath(import.meta.url));

// The build configuration that CMake writes (cmake/OvdConfig.cmake). The host
// build passes its own file; page tests fall back to the test build's.
function loadBuildConfig(): Record<string, string> {
  const candidates = [
    process.env.OVD_BUILD_CONFIG,
    resolve(here, '../build/test/generated/build-config.json'),
    resolve(here, '../build/release/generated/build-config.json'),
  ].filter((p): p is string => !!p);
  for (const p of candidates) {
    if (existsSync(p)) return JSON.parse(readFileSync(p, 'utf8')) as Record<string, string>;
  }
  throw new Error(
    'build configuration not found: configure the host first (cmake) or set OVD_BUILD_CONFIG to its build-config.json',
  );
}

const config = loadBuildConfig();

// The 128 px application icon at "/icon.png": the address the low-balance
// notification names as its icon.
function applicationIcon(): Plugin {
  return {
    name: 'ovd-application-icon',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'icon.png', source: readFileSync(resolve(here, '../assets/icons/128x128.png')) });
    },
  };
}

// The test build's entry document also loads the page's test seam
// (ui/testSeam.ts, window.__ovdTest); the release build's never does. Added
// before Vite reads the document, so the module is bundled like the page's.
function testSeamEntry(): Plugin {
  return {
    name: 'ovd-test-seam',
    transformIndexHtml: {
      order: 'pre',
      handler: () =>
        config.OVD_PAGE_TEST_HOOKS === 'true'
          ? [{ tag: 'script', attrs: { type: 'module', src: '../ui/testSeam.ts' }, injectTo: 'head' }]
          : [],
    },
  };
}

export default defineConfig({
  root: resolve(here, '../assets'),
  base: '/',
  publicDir: false,
  plugins: [react(), tailwindcss(), applicationIcon(), testSeamEntry()],
  define: { __OVD_BUILD_CONFIG__: JSON.stringify(config) },
  // The stylesheet lives in assets/, beside ui/ and its node_modules: its
  // `@import 'tailwindcss'` is resolved to the package here.
  resolve: { alias: [{ find: /^tailwindcss$/, replacement: resolve(here, 'node_modules/tailwindcss/index.css') }] },
  build: {
    outDir: resolve(here, 'dist'),
    emptyOutDir: true,
    assetsDir: 'assets',
    target: 'es2022',
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 4096,
  },
  // Module workers, as the web view runs them: a worker's chunk may then
  // hold what an IIFE cannot (pdf.js has import.meta and dynamic imports).
  worker: { format: 'es' },
  server: { port: 1420, strictPort: true, fs: { allow: [resolve(here, '..')] } },
  test: {
    root: here,
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    environment: 'node',
    passWithNoTests: true,
    // Most tests drive the real host through the harness (a process of its
    // own) and the stand-in; on a loaded two-core machine one such test can
    // take several seconds without anything being wrong.
    testTimeout: 20_000,
    hookTimeout: 20_000,
    // Those tests mostly wait on the harness and the stand-in, so one worker
    // per core leaves cores idle (the default is one fewer: a single worker
    // on two cores).
    maxWorkers: Math.max(3, availableParallelism()),
  },
});

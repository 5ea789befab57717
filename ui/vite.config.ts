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

// The page's start comes in two parts: the document's entry (ui/main.tsx,
// which runs before the first frame, with the few modules it needs) and the
// page's root (ui/shell/mountPage.tsx, loaded with that frame). Each gets one
// chunk of everything it needs: left to itself, the bundler gives every set
// of modules that the root shares with a view loaded later a chunk of its
// own, and the start then loads dozens of files, which costs memory.
const entryModule = resolve(here, 'main.tsx');
const rootModule = resolve(here, 'shell/mountPage.tsx');
const staticImports = new Map<string, readonly string[]>();

function recordStaticImports(): Plugin {
  return {
    name: 'ovd-record-static-imports',
    apply: 'build',
    moduleParsed(info) {
      staticImports.set(info.id, info.importedIds);
    },
  };
}

function staticClosure(from: string): Set<string> {
  const seen = new Set<string>();
  const todo = [from];
  for (let id = todo.pop(); id !== undefined; id = todo.pop()) {
    if (seen.has(id)) continue;
    seen.add(id);
    todo.push(...(staticImports.get(id) ?? []));
  }
  return seen;
}

function startChunkGroups() {
  let entry: Set<string> | undefined;
  let root: Set<string> | undefined;
  // The entry's dynamic import goes through Vite's preload helper, which the
  // bundler adds as a module of its own.
  const inEntry = (id: string) => (entry ??= staticClosure(entryModule)).has(id) || id.includes('vite/preload-helper');
  const inRoot = (id: string) => (root ??= staticClosure(rootModule)).has(id);
  return [
    { name: 'entry', test: (id: string) => inEntry(id), priority: 2 },
    { name: 'page', test: (id: string) => inRoot(id), priority: 1 },
  ];
}

export default defineConfig({
  root: resolve(here, '../assets'),
  base: '/',
  publicDir: false,
  plugins: [react(), tailwindcss(), applicationIcon(), testSeamEntry(), recordStaticImports()],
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
    rolldownOptions: {
      output: {
        // Non-ASCII characters escaped: the web engine keeps a script's source
        // at one byte a character only while every character fits in Latin-1,
        // and one "…" in a text would otherwise double the memory of the whole
        // 900 KB start chunk.
        charset: 'ascii',
        codeSplitting: { groups: startChunkGroups() },
      },
    },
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

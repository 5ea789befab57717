// Bundles the chat view's measures (./entry.tsx) into one classic script
// for tests/e2e/chat-bench.mjs, with the same build configuration as the page.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import base from '../../vite.config';

const here = dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  define: { ...base.define, 'process.env.NODE_ENV': JSON.stringify('production') },
  logLevel: 'warn',
  publicDir: false,
  build: {
    lib: { entry: resolve(here, 'entry.tsx'), formats: ['iife'], name: 'ovdChatBench', fileName: () => 'chat-bench.js' },
    emptyOutDir: true,
    minify: false,
    target: 'es2022',
  },
});

// window.__ovdTest is a seam of the test build only: the release build's
// page bundle must not carry it (nor the services it exposes under it).
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

/** The JavaScript of one build's embedded page (build/<kind>/ui-dist). */
function bundle(kind: 'test' | 'release'): string {
  const assets = join(root, 'build', kind, 'ui-dist', 'assets');
  if (!existsSync(assets)) {
    throw new Error(`no ${kind} build of the page at ${assets}: build it first (source scripts/lib.sh; ovd_build ${kind})`);
  }
  return readdirSync(assets)
    .filter((f) => f.endsWith('.js'))
    .map((f) => readFileSync(join(assets, f), 'utf8'))
    .join('\n');
}

describe('the test seam', () => {
  it('is in the test build’s bundle and not in the release build’s', () => {
    expect(bundle('test')).toContain('__ovdTest');
    expect(bundle('release')).not.toContain('__ovdTest');
  });
});

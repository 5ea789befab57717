// Measures that run inside the test build's page: a Vite library build of
// page modules into one classic script, with the test build's
// configuration, to be injected with WebDriver's execute.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary } from './webdriver.mjs';

const ui = resolve(dirname(fileURLToPath(import.meta.url)), '../../../ui');

/** The script that the Vite configuration (relative to ui/) builds as `fileName`. */
export function buildPageScript(viteConfig, fileName) {
  const out = mkdtempSync(join(tmpdir(), 'ovd-page-script-'));
  try {
    const built = spawnSync('npx', ['vite', 'build', '-c', viteConfig, '--outDir', out], {
      cwd: ui,
      env: { ...process.env, OVD_BUILD_CONFIG: join(dirname(binary), 'generated/build-config.json') },
      encoding: 'utf8',
    });
    if (built.status !== 0) throw new Error(`building ${viteConfig} failed:\n${built.stdout}${built.stderr}`);
    return readFileSync(join(out, fileName), 'utf8');
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// Screenshots of the program's screens for people to look at: every screen
// and state an issue names, in both languages and, where it matters, both
// themes, under build/test/artefacts/screens/ (kept by CI).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const root = resolve(new URL('../../..', import.meta.url).pathname);
export const screensDir = process.env.OVD_SCREENS_DIR ?? join(root, 'build/test/artefacts/screens');

/** Saves the session's current window as <name>.png; the path. */
export async function saveScreen(session, name) {
  mkdirSync(screensDir, { recursive: true });
  const file = join(screensDir, `${name}.png`);
  writeFileSync(file, await session.screenshot());
  return file;
}

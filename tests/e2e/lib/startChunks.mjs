// The page's start code as a build of the program embeds it: the document's
// entry chunk and the page's root chunk (page-*.js, which the entry loads
// with the first frame), with every chunk that they import.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';

/** The chunks of the start, each as {file, bytes}, for the build of `binary`. */
export function startChunks(binary) {
  const assets = join(dirname(binary), 'ui-dist', 'assets');
  const entry = /<script type="module"[^>]* src="\/assets\/([^"]+)"/.exec(readFileSync(join(assets, '..', 'index.html'), 'utf8'))?.[1];
  const root = readdirSync(assets).find((f) => /^page-.*\.js$/.test(f));
  if (!entry || !root) throw new Error(`no entry script or page chunk in ${assets}`);
  const seen = new Set();
  for (const todo = [entry, root]; todo.length > 0; ) {
    const file = todo.pop();
    if (seen.has(file)) continue;
    seen.add(file);
    for (const m of readFileSync(join(assets, file), 'utf8').matchAll(/(?:import|from)\s*"\.\/([^"]+\.js)"/g)) todo.push(m[1]);
  }
  return [...seen].map((file) => ({ file, path: join(assets, file), bytes: statSync(join(assets, file)).size }));
}

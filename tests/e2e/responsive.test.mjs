// The window never waits for a long file command: a content search over a
// large generated tree runs on a worker while the page's no-op is answered.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, it } from 'node:test';
import { Driver } from './lib/webdriver.mjs';

let driver;
let session;
let tree;

before(async () => {
  // 40 folders of 75 files of 20 KB: 60 MB, one match in each folder.
  tree = mkdtempSync(join(tmpdir(), 'ovd-e2e-tree-'));
  const line = 'alpha beta gamma delta report value index table chart model\n';
  const text = line.repeat(Math.ceil(20480 / line.length));
  for (let d = 0; d < 40; d++) {
    const folder = join(tree, `d${d}`);
    mkdirSync(folder);
    for (let f = 0; f < 75; f++) writeFileSync(join(folder, `f${f}.txt`), f === 7 ? `${text}needle\n` : text);
  }
  driver = await Driver.start();
  session = await driver.newSession();
  await session.waitForTestId('main-frame');
});
after(async () => {
  await session?.close();
  await driver?.stop();
  rmSync(tree, { recursive: true, force: true });
});

it('answers a no-op while a content search over a large tree is still running', async () => {
  const r = await session.executeAsync(
    `const [root, done] = arguments;
     const ipc = window.webkit.messageHandlers.ipc;
     (async () => {
       let searching = true;
       const search = ipc.postMessage({ cmd: 'fs_search_content', args: { root, query: 'needle', maxResults: 1000 } })
         .then((text) => { searching = false; return JSON.parse(text).length; });
       const version = JSON.parse(await ipc.postMessage({ cmd: 'plugin:app|version', args: {} }));
       const answeredWhileSearching = searching;
       return { version, answeredWhileSearching, matches: await search };
     })().then(done, (e) => done({ error: String(e) }));`,
    [tree],
  );
  assert.equal(r.error, undefined, r.error);
  assert.equal(r.version, '1.53.109');
  assert.equal(r.answeredWhileSearching, true, 'the no-op waited for the search');
  assert.equal(r.matches, 40);
});

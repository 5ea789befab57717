// The knowledge base in the real program, signed in against the stand-in:
// uploads answered by preset dialog answers (text files, a file with NUL
// characters, one over the length limit, a PDF through pdf.js in its worker),
// pages fetched from the stand-in's public pages, a bookmark from a Chrome
// bookmark file, then pin, the pinned context in what the proxy receives,
// restart with the pin kept, and delete.
// Screenshots in both languages and themes go to build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { click } from './lib/frame.mjs';
import { clickRowButton, enterSignedIn, knowledgeRows as rows, openKnowledge, storedDocuments as stored } from './lib/knowledge.mjs';
import { screens } from './lib/screens.mjs';
import { fakeBrowserEnv, Standin } from './lib/standin.mjs';
import { Driver, makeHome, waitFor } from './lib/webdriver.mjs';

// pdf-lib, from the page's development packages, makes the PDF at test time.
const { PDFDocument, StandardFonts } = createRequire(new URL('../../ui/package.json', import.meta.url))('pdf-lib');

const CHAT = 'POST proxy /v1/chat/completions';
const GUARD_TEXT = 'URL must be a public https address (no localhost, no private IPs)';

const BOOKMARKS = {
  chrome: {
    roots: {
      bookmark_bar: {
        type: 'folder',
        name: 'Work',
        children: [
          { type: 'url', name: 'Team handbook', url: 'https://public.example/article' },
          { type: 'folder', name: 'Docs', children: [{ type: 'url', name: 'Plain notes', url: 'https://public.example/plain' }] },
        ],
      },
      other: { type: 'folder', name: 'Reading', children: [{ type: 'url', name: 'Release notes', url: 'https://other.example/releases' }] },
    },
  },
  edge: {
    roots: { bookmark_bar: { type: 'folder', name: 'Favourites', children: [{ type: 'url', name: 'Intranet wiki', url: 'https://wiki.example/start' }] } },
  },
};

async function reportPdf() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const line of ['Annual report 2026', 'Page two of the report']) {
    doc.addPage([400, 300]).drawText(line, { x: 30, y: 250, size: 14, font });
  }
  return doc.save();
}

const home = makeHome();
const files = join(home, 'files');
const answersFile = join(home, 'dialog-answers.json');
let standin;
let env;

before(async () => {
  standin = await Standin.start();
  mkdirSync(files);
  writeFileSync(join(files, 'good.md'), '# Onboarding\n\nEvery new colleague reads the handbook first.\n');
  writeFileSync(join(files, 'noisy.log'), Array.from({ length: 1000 }, (_, i) => (i % 50 === 0 ? '\0' : 'x')).join(''));
  writeFileSync(join(files, 'oversized.txt'), 'a'.repeat(5_242_881));
  writeFileSync(join(files, 'report.pdf'), await reportPdf());
  for (const [folder, book] of [['google-chrome', BOOKMARKS.chrome], ['microsoft-edge', BOOKMARKS.edge]]) {
    mkdirSync(join(home, 'config', folder, 'Default'), { recursive: true });
    writeFileSync(join(home, 'config', folder, 'Default', 'Bookmarks'), JSON.stringify(book));
  }
  env = {
    ...standin.env(['public.example']),
    ...fakeBrowserEnv(join(home, 'browser.log'), { follow: false }),
    OVD_TEST_DIALOG_ANSWERS: answersFile,
    LANG: 'en_US.UTF-8',
  };
});
after(async () => {
  await standin?.stop();
  rmSync(home, { recursive: true, force: true });
});

/** The program on the shared folder, its page on the frame's first view. */
async function startProgram() {
  const driver = await Driver.start({ env, home, keepHome: true });
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 60000 });
  return { driver, session };
}

const names = async (session) => (await rows(session)).map((r) => r.name);
const message = (session) =>
  session.execute('const m = document.querySelector(\'[data-testid="knowledge-message"]\'); return m ? m.textContent : null;');
const urlValue = (session) => session.execute('return document.querySelector(\'[data-testid="knowledge-url"]\').value');

/** Types an address and presses Enter; resolves once the fetch has ended. */
async function addAddress(session, address) {
  const input = await session.find('knowledge-url');
  await session.cmd('POST', `/element/${input}/clear`, {});
  await session.sendKeys(input, `${address}\uE007`);
  await waitFor(async () => session.execute('return !document.querySelector(\'[data-testid="knowledge-url"]\').disabled'), {
    what: `the fetch of ${address} to end`,
  });
}

describe('the knowledge base', () => {
  let driver;
  let session;
  let subject;
  before(async () => {
    ({ driver, session } = await startProgram());
    subject = await enterSignedIn(session, standin);
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
  });

  it('opens empty for the signed-in user', async () => {
    await openKnowledge(session);
    await session.waitForTestId('knowledge-empty');
    assert.deepEqual(await names(session), []);
    await screens(session, 'knowledge-empty');
  });

  it('uploads the readable files, a PDF through its worker, and names each file it refused', async () => {
    const chosen = ['good.md', 'noisy.log', 'oversized.txt', 'report.pdf'].map((n) => join(files, n));
    writeFileSync(answersFile, JSON.stringify({ open: [chosen] }));
    await click(session, '[data-testid="knowledge-upload"]');
    await waitFor(() => message(session), { timeout: 30000, what: 'the upload message' });
    assert.equal(
      await message(session),
      '2 uploaded, 2 failed:\nnoisy.log: Could not read file\noversized.txt: File is too large (max 5 MB)',
    );
    assert.deepEqual(await names(session), ['report.pdf', 'good.md']);
    const rowsStored = await waitFor(async () => ((await stored(session)).length === 2 ? stored(session) : null), { what: 'two rows' });
    assert.deepEqual(
      rowsStored.map((r) => [r.filename, r.content, r.pinned, r.user_id]),
      [
        ['report.pdf', 'Annual report 2026\n\nPage two of the report', 0, subject],
        ['good.md', '# Onboarding\n\nEvery new colleague reads the handbook first.\n', 0, subject],
      ],
    );
    await screens(session, 'knowledge-upload-failures');
  });

  it('adds pages by address; a cut keeps whole characters, and a refusal keeps the address', async () => {
    await addAddress(session, 'https://public.example/article');
    assert.equal(await message(session), null);
    assert.equal(await urlValue(session), '');
    await addAddress(session, 'https://public.example/surrogate');
    assert.equal(await message(session), 'Content was truncated to 50,000 characters');
    await addAddress(session, 'https://public.example/no-content-type');
    assert.equal(await message(session), null);

    for (const [address, text] of [
      ['https://public.example/to-loopback', `Failed to fetch URL: ${GUARD_TEXT}`],
      ['https://public.example/image.png', 'The URL returned non-text content (image, video, binary). Only HTML or text pages can be used as knowledge.'],
    ]) {
      await addAddress(session, address);
      assert.equal(await message(session), text);
      assert.equal(await urlValue(session), address);
    }
    const pages = (await stored(session)).filter((r) => r.filename.startsWith('https://'));
    assert.deepEqual(
      pages.map((r) => [r.filename, r.content.length === 49_999 ? 'a × 49,999' : r.content]),
      [
        ['https://public.example/no-content-type', 'Plain words served without a type.'],
        ['https://public.example/surrogate', 'a × 49,999'],
        ['https://public.example/article', 'Reference & notes Knowledge article Fish & chips <3 > all. Escaped: &lt;tag&gt;'],
      ],
    );
    assert.equal(pages[1].content, 'a'.repeat(49_999));
    // The redirect was asked for and not followed to loopback.
    assert.deepEqual(
      (await standin.requests({ role: 'public.example' })).map((e) => e.path),
      ['/article', '/surrogate', '/no-content-type', '/to-loopback', '/image.png'],
    );
  });

  it('picks a bookmark from the browsers\' files, searches its folder and fills the address', async () => {
    await click(session, '[data-testid="knowledge-bookmarks"]');
    const entries = () =>
      session.execute('return [...document.querySelectorAll(\'[data-testid="bookmark-entry"]\')].map((e) => e.textContent)');
    await waitFor(async () => (await entries()).length === 4, { what: 'four bookmarks' });
    assert.deepEqual(await entries(), [
      'Team handbookhttps://public.example/articleChrome · Bookmarks bar / Work',
      'Plain noteshttps://public.example/plainChrome · Bookmarks bar / Work / Docs',
      'Release noteshttps://other.example/releasesChrome · Other bookmarks / Reading',
      'Intranet wikihttps://wiki.example/startEdge · Bookmarks bar / Favourites',
    ]);
    await screens(session, 'knowledge-picker');
    await session.sendKeys(await session.find('bookmark-search'), 'docs');
    await waitFor(async () => (await entries()).length === 1, { what: 'the search' });
    await click(session, '[data-testid="bookmark-entry"]');
    assert.equal(await session.execute('return !!document.querySelector(\'[data-testid="bookmark-picker"]\')'), false);
    assert.equal(await urlValue(session), 'https://public.example/plain');
    await click(session, '[data-testid="knowledge-add-url"]');
    await waitFor(async () => (await names(session))[0] === 'https://public.example/plain', { what: 'the bookmarked page' });
  });

  it('pins a document: tinted, counted in the totals, stored', async () => {
    await clickRowButton(session, 'good.md', 'Pin = active context');
    await waitFor(async () => (await rows(session)).find((r) => r.name === 'good.md').pinned, { what: 'the pin' });
    const totals = await session.execute('return document.querySelector(\'[data-testid="knowledge-totals"]\').textContent');
    // 11 + 15 for the files, 20 + 12,500 + 9 + 7 for the pages.
    assert.equal(totals, '~15 tokens pinned (1)·~12,562 tokens total (6)');
    await waitFor(async () => (await stored(session)).find((r) => r.filename === 'good.md').pinned === 1, { what: 'the stored pin' });
    await screens(session, 'knowledge-pinned');
  });

  it('sends the pinned context as the second system message, with the preserve header, to the proxy', async () => {
    const orvaKey = await session.execute('return window.__ovdTest.settings.getState().orvaApiKey');
    assert.ok(orvaKey, 'the signed-in page has a proxy key');
    await session.seam('settings.setState', { apiMode: 'orva-credits', useProxy: true });
    await session.execute(
      `window.__ovdTest.chat.connectChatServices(() => [{ id: 'gpt-4o-mini', providerKey: 'openai' }]);
       window.__ovdTest.chat.store.setState({ selectedModelId: 'gpt-4o-mini' });`,
    );
    await standin.script(CHAT, { stream: { pieces: ['Read it.'] } });
    const sent = await session.executeAsync(
      'const done = arguments[0]; window.__ovdTest.chat.sendChatTurn({ text: "What is first?" }).then(() => done(true), (e) => done(String(e)));',
    );
    assert.equal(sent, true);
    const [request] = await standin.requests(CHAT);
    assert.equal(request.headers['x-orva-preserve-system'], '1');
    assert.equal(request.json.messages[0].role, 'system');
    assert.deepEqual(request.json.messages[1], {
      role: 'system',
      content: 'Use the following reference documents as context:\n\n[good.md]\n# Onboarding\n\nEvery new colleague reads the handbook first.\n',
    });
    assert.deepEqual(request.json.messages.at(-1), { role: 'user', content: 'What is first?' });
  });

  it('previews the stored text', async () => {
    await clickRowButton(session, 'report.pdf', 'Preview saved content');
    await session.waitForTestId('knowledge-preview');
    const shown = await session.execute(
      'const d = document.querySelector(\'[role="dialog"]\'); return [d.querySelector("h2").textContent, d.querySelector("p").textContent, d.querySelector("pre").textContent];',
    );
    assert.deepEqual(shown, ['report.pdf', '~11 tokens · 42 chars · saved text the AI sees', 'Annual report 2026\n\nPage two of the report']);
    await screens(session, 'knowledge-preview');
    await click(session, '[data-testid="knowledge-preview"]');
    await waitFor(async () => !(await session.execute('return !!document.querySelector(\'[data-testid="knowledge-preview"]\')')), {
      what: 'the preview to close',
    });
  });

  it('keeps documents and pins across a restart, and deletes at once', async () => {
    const before = await rows(session);
    await session.close();
    await driver.stop();
    ({ driver, session } = await startProgram());
    await session.waitForTestId('app-layout', 30000);
    await openKnowledge(session);
    assert.deepEqual(await rows(session), before);
    assert.equal(before.find((r) => r.name === 'good.md').pinned, true);

    await clickRowButton(session, 'good.md', 'Delete');
    assert.equal((await names(session)).includes('good.md'), false);
    await waitFor(async () => !(await stored(session)).some((r) => r.filename === 'good.md'), { what: 'the row deleted' });
    assert.equal((await stored(session)).length, before.length - 1);
  });

});

// Adding web pages by address through the real host's fetch, against the
// stand-in's public pages: what is stored, what the message area says, and
// that nothing is stored on a failure.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Standin } from '../../../tests/e2e/lib/standin.mjs';
import { untilInRealTime } from '../../test/accountFixture';
import { captureConsole } from '../../test/consoleLines';
import { signIn } from '../../test/rows';
import { startTestHost, type TestHost } from '../../test/testHost';
import { getDb } from '../db';
import { setTransport } from '../host/channel';
import { Database } from '../host/sql';
import { loadKnowledgeDocs, saveKnowledgeDoc, type NewKnowledgeDoc } from '../persistence';
import { addPageFromAddress } from './addressFetch';

const GUARD_TEXT = 'URL must be a public https address (no localhost, no private IPs)';

let standin: Standin;
let host: TestHost;
let raw: Database;
/** The documents handed to `add`, newest first, as the store lists them; each is then stored. */
let added: NewKnowledgeDoc[] = [];
const add = async (doc: NewKnowledgeDoc) => {
  added = [doc, ...added];
  await saveKnowledgeDoc(doc);
};

beforeAll(async () => {
  standin = await Standin.start();
  host = await startTestHost({ env: standin.env(['public.example']) });
  setTransport(host);
  await getDb();
  raw = await Database.load('sqlite:ovd.db');
  await signIn(raw, 'alice');
});
afterAll(async () => {
  setTransport(null);
  await host?.stop();
  await standin?.stop();
});
beforeEach(async () => {
  await standin.reset();
  await raw.execute('DELETE FROM knowledge_docs');
  added = [];
});
afterEach(() => vi.restoreAllMocks());

/** The rows once the write that the flow did not wait for has landed (as many as expected, or the last read). */
async function storedRows(expected: number) {
  let rows = await loadKnowledgeDocs();
  await untilInRealTime(async () => (rows = await loadKnowledgeDocs()).length === expected);
  return rows;
}

describe('addPageFromAddress', () => {
  it.each([
    {
      name: 'an HTML page loses its scripts, styles and tags; four references decoded, "&amp;lt;" kept a reference',
      path: '/article',
      content: 'Reference & notes Knowledge article Fish & chips <3 > all. Escaped: &lt;tag&gt;',
    },
    { name: 'a plain-text page goes through the same stripping', path: '/plain', content: 'line one line two line three' },
    { name: 'a page without any Content-Type', path: '/no-content-type', content: 'Plain words served without a type.' },
  ])('$name', async ({ path, content }) => {
    const url = `https://public.example${path}`;
    expect(await addPageFromAddress(`  ${url}\n`, add)).toEqual({ added: true, notice: null });
    const [doc] = added;
    expect([doc!.filename, doc!.content, doc!.pinned]).toEqual([url, content, false]);
    const [row] = await storedRows(1);
    expect([row!.id, row!.filename, row!.content]).toEqual([doc!.id, url, content]);
    expect((await standin.requests()).map((r) => r.endpoint)).toEqual([`GET public.example ${path}`]);
  });

  it.each([
    { name: 'keeps 50,000 characters of a longer page and says so', path: '/long', kept: '0123456789'.repeat(5000) },
    // A lone high surrogate would make the save's JSON invalid, and the host would refuse it.
    { name: 'cuts before a surrogate pair at unit 50,000, and the row is stored', path: '/surrogate', kept: 'a'.repeat(49_999) },
  ])('$name', async ({ path, kept }) => {
    const result = await addPageFromAddress(`https://public.example${path}`, add);
    expect(result).toEqual({ added: true, notice: { kind: 'page', key: 'contentTruncated' } });
    expect(added[0]!.content).toBe(kept);
    expect((await storedRows(1))[0]!.content).toBe(kept);
  });

  it.each([
    { name: 'an image', path: '/image.png', notice: { kind: 'page', key: 'nonTextualResponse' } },
    { name: 'a 404 with a readable body', path: '/missing', notice: { kind: 'page', key: 'fetchError' } },
    { name: 'a page with nothing readable', path: '/blank', notice: { kind: 'page', key: 'emptyResponse' } },
    { name: 'a redirect to loopback', path: '/to-loopback', notice: { kind: 'fetchFailed', detail: GUARD_TEXT } },
  ])('adds nothing for $name', async ({ path, notice }) => {
    expect(await addPageFromAddress(`https://public.example${path}`, add)).toEqual({ added: false, notice });
    expect(added).toEqual([]);
    expect(await storedRows(0)).toEqual([]);
  });

  it('refuses an address that is not public https before anything is sent, with the host\'s text', async () => {
    for (const url of ['http://public.example/article', 'https://127.0.0.1/article', 'https://intranet.local/']) {
      expect(await addPageFromAddress(url, add)).toEqual({ added: false, notice: { kind: 'fetchFailed', detail: GUARD_TEXT } });
    }
    expect(await standin.requests()).toEqual([]);
    expect(await addPageFromAddress('   ', add)).toEqual({ added: false, notice: null });
  });

  it('keeps the page in the list, and logs the failure, when the database refuses to store it', async () => {
    const lines = captureConsole();
    await raw.execute("CREATE TRIGGER refuse_insert BEFORE INSERT ON knowledge_docs BEGIN SELECT RAISE(ABORT, 'no room'); END");
    try {
      expect(await addPageFromAddress('https://public.example/plain', add)).toEqual({ added: true, notice: null });
      expect(added).toHaveLength(1);
      await vi.waitFor(() => expect(lines.map((l) => l.text)).toEqual([expect.stringMatching(/^Failed to save knowledge doc: .*no room/)]));
    } finally {
      await raw.execute('DROP TRIGGER refuse_insert');
    }
  });
});

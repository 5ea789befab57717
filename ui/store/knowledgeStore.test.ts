// The knowledge store over the real repository and schema: the list first,
// then the write; failures; the pinned context of the current list; logout.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { freshPage } from '../test/page';
import { startTestHost, type TestHost } from '../test/testHost';
import type { SqlValue } from '../lib/host/sql';
import type { KnowledgeDocument } from './knowledgeStore';

let host: TestHost;
let page: Awaited<ReturnType<typeof freshPage>>;
let store: (typeof import('./knowledgeStore'))['useKnowledgeStore'];
/** Gates that the answers of the next reads of knowledge_docs wait for, one each, in order. */
const heldReads: Promise<void>[] = [];

/** Holds the answer of the next read of knowledge_docs until the returned function is called. */
function holdNextRead(): () => void {
  let release!: () => void;
  heldReads.push(new Promise((r) => (release = r)));
  return release;
}

const doc = (id: string, extra: Partial<KnowledgeDocument> = {}): KnowledgeDocument => ({
  id,
  filename: `${id}.md`,
  content: `content of ${id}`,
  pinned: false,
  createdAt: '2026-03-01T10:00:00.000Z',
  ...extra,
});

async function sql(statement: string, values: SqlValue[] = []): Promise<void> {
  await (await page.raw()).execute(statement, values);
}

const signIn = (userId: string) => sql("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', $1)", [userId]);

/** Makes every write to knowledge_docs fail in the database itself. */
async function refuseWrites(): Promise<void> {
  for (const op of ['INSERT', 'UPDATE', 'DELETE']) {
    await sql(`CREATE TRIGGER refuse_${op} BEFORE ${op} ON knowledge_docs BEGIN SELECT RAISE(ABORT, 'knowledge_docs is read-only'); END`);
  }
}
async function allowWrites(): Promise<void> {
  for (const op of ['INSERT', 'UPDATE', 'DELETE']) await sql(`DROP TRIGGER refuse_${op}`);
}

beforeEach(async () => {
  host = await startTestHost();
  page = await freshPage({
    async call(cmd, args) {
      const answer = await host.call(cmd, args);
      if (cmd === 'plugin:sql|select' && String(args.query).includes('knowledge_docs')) await heldReads.shift();
      return answer;
    },
  });
  await page.db.getDb();
  store = (await import('./knowledgeStore')).useKnowledgeStore;
  await signIn('alice');
});
afterEach(async () => {
  heldReads.length = 0;
  await host.stop();
  vi.restoreAllMocks();
});

describe('loadDocuments', () => {
  it("loads the signed-in user's documents newest first; pinned only where 1 is stored", async () => {
    const insert = `INSERT INTO knowledge_docs (id, filename, content, pinned, created_at, user_id)
        VALUES ($1, $2, $3, $4, $5, $6)`;
    await sql(insert, ['old', 'old.txt', 'o', 1, '2026-01-01T00:00:00.000Z', 'alice']);
    await sql(insert, ['new', 'new.txt', 'n', 0, '2026-03-01T00:00:00.000Z', 'alice']);
    await sql(insert, ['odd', 'odd.txt', 'd', 2, '2026-02-01T00:00:00.000Z', 'alice']);
    await sql(insert, ['bobs', 'bob.txt', 'b', 1, '2026-04-01T00:00:00.000Z', 'bob']);

    const loading = store.getState().loadDocuments();
    expect(store.getState().isLoading).toBe(true);
    await loading;
    expect(store.getState()).toMatchObject({
      isLoading: false,
      documents: [
        { id: 'new', filename: 'new.txt', content: 'n', pinned: false, createdAt: '2026-03-01T00:00:00.000Z' },
        { id: 'odd', filename: 'odd.txt', content: 'd', pinned: false, createdAt: '2026-02-01T00:00:00.000Z' },
        { id: 'old', filename: 'old.txt', content: 'o', pinned: true, createdAt: '2026-01-01T00:00:00.000Z' },
      ],
    });
    expect(Object.keys(store.getState().documents[0]!).sort()).toEqual(['content', 'createdAt', 'filename', 'id', 'pinned']);
  });

  it('logs a failed load and keeps the list as it was', async () => {
    await store.getState().addDocument(doc('kept'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await sql('ALTER TABLE knowledge_docs RENAME TO knowledge_docs_away');
    await store.getState().loadDocuments();
    expect(warn).toHaveBeenCalledWith('Failed to load knowledge docs:', expect.stringContaining('knowledge_docs'));
    expect(store.getState()).toMatchObject({ isLoading: false, documents: [doc('kept')] });
  });
});

describe('writes', () => {
  it('puts an added document first, flips a pin, drops a removed one, and stores the same', async () => {
    const s = store.getState();
    await s.addDocument(doc('a', { createdAt: '2026-03-01T10:00:00.000Z' }));
    await s.addDocument(doc('b', { createdAt: '2026-03-01T11:00:00.000Z', pinned: true }));
    await s.addDocument(doc('c', { createdAt: '2026-03-01T12:00:00.000Z' }));
    expect(store.getState().documents.map((d) => d.id)).toEqual(['c', 'b', 'a']);
    await s.togglePinned('a');
    await s.togglePinned('b');
    await s.removeDocument('c');
    const shown = store.getState().documents;
    expect(shown.map((d) => [d.id, d.pinned])).toEqual([
      ['b', false],
      ['a', true],
    ]);
    await s.loadDocuments();
    expect(store.getState().documents).toEqual(shown);
  });

  it.each([
    { action: 'addDocument', run: () => store.getState().addDocument(doc('new')), shown: ['new', 'x'], pinned: [false, false] },
    { action: 'togglePinned', run: () => store.getState().togglePinned('x'), shown: ['x'], pinned: [true] },
    { action: 'removeDocument', run: () => store.getState().removeDocument('x'), shown: [], pinned: [] },
  ])('$action changes the list, rejects on a database failure, and the next load shows what was stored', async ({ run, shown, pinned }) => {
    await store.getState().addDocument(doc('x'));
    await refuseWrites();
    await expect(run()).rejects.toMatch('knowledge_docs is read-only');
    expect(store.getState().documents.map((d) => d.id)).toEqual(shown);
    expect(store.getState().documents.map((d) => d.pinned)).toEqual(pinned);
    await allowWrites();
    await store.getState().loadDocuments();
    expect(store.getState().documents).toEqual([doc('x')]);
  });
});

describe('getPinnedContent', () => {
  it('reads the list as it is now, before any write has finished', async () => {
    const s = store.getState();
    expect(s.getPinnedContent()).toBe('');
    const writes = [
      s.addDocument(doc('b', { filename: 'b.md', content: 'y', pinned: true })),
      s.addDocument(doc('skip', { content: 'z' })),
      s.addDocument(doc('a', { filename: 'a.md', content: 'x', pinned: true })),
    ];
    expect(store.getState().getPinnedContent()).toBe('[a.md]\nx\n\n---\n\n[b.md]\ny');
    writes.push(store.getState().togglePinned('a'));
    expect(store.getState().getPinnedContent()).toBe('[b.md]\ny');
    await Promise.all(writes);
  });
});

describe('resetForLogout', () => {
  it('empties the list, and a load it overtook brings nothing back', async () => {
    await store.getState().addDocument(doc('mine', { pinned: true }));
    const release = holdNextRead();
    const overtaken = store.getState().loadDocuments();
    store.getState().resetForLogout();
    expect(store.getState()).toMatchObject({ documents: [], isLoading: false });
    release();
    await overtaken;
    expect(store.getState()).toMatchObject({ documents: [], isLoading: false });
    expect(store.getState().getPinnedContent()).toBe('');
  });

  it('lets the latest of two overlapping loads decide', async () => {
    const release = holdNextRead();
    const older = store.getState().loadDocuments();
    await store.getState().addDocument(doc('later'));
    await store.getState().loadDocuments();
    release();
    await older;
    expect(store.getState()).toMatchObject({ isLoading: false, documents: [doc('later')] });
  });
});

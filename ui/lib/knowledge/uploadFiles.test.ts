// Uploading files through the real host: the open dialog answered from the
// preset file, the host's readers and their limits, pdf.js on generated
// files, the checks of the page, and the store's list and rows.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db';
import { setTransport } from '../host/channel';
import { Database } from '../host/sql';
import { loadKnowledgeDocs, saveKnowledgeDoc, type NewKnowledgeDoc } from '../persistence';
import { extractTextFromPdf, pdfJsOpener, type PdfJsModule } from '../pdfText';
import { untilInRealTime } from '../../test/accountFixture';
import { captureConsole } from '../../test/consoleLines';
import { damagedPdf, imageOnlyPdf, textPdf } from '../../test/pdfFixtures';
import { signIn } from '../../test/rows';
import { startTestHost, type TestHost } from '../../test/testHost';
import { displayName, uploadDocumentFiles, DOCUMENT_FILTER } from './uploadFiles';

let host: TestHost;
let dir: string;
let answersFile: string;
let raw: Database;
let extractPdf: (bytes: Uint8Array) => Promise<string>;
/** The documents handed to `add`, newest first, as the store lists them; each is then stored. */
let added: NewKnowledgeDoc[] = [];
const add = async (doc: NewKnowledgeDoc) => {
  added = [doc, ...added];
  await saveKnowledgeDoc(doc);
};

const path = (name: string) => join(dir, name);
const sprinkledNul = (length: number, count: number) =>
  Array.from({ length }, (_, i) => (i % Math.floor(length / count) === 0 ? '\0' : 'x')).join('');

/** The open dialog's next answers, as the host reads them. */
function answerOpenDialog(...answers: (string[] | null)[]): void {
  writeFileSync(answersFile, JSON.stringify({ open: answers }));
}
const dialogCalls = (): { cmd: string; args: unknown }[] => JSON.parse(readFileSync(answersFile, 'utf8')).calls ?? [];

/** The stored rows once the writes that the upload did not wait for have landed (as many as expected, or the last read). */
async function storedRows(expected: number) {
  let rows = await loadKnowledgeDocs();
  await untilInRealTime(async () => (rows = await loadKnowledgeDocs()).length === expected);
  return rows;
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-knowledge-upload-'));
  answersFile = path('dialog-answers.json');
  host = await startTestHost({ env: { OVD_TEST_DIALOG_ANSWERS: answersFile } });
  setTransport(host);
  await getDb();
  raw = await Database.load('sqlite:ovd.db');
  await signIn(raw, 'alice');
  // pdf.js in-process, as under Node it must be (the program runs it in a worker).
  const legacy: PdfJsModule = await import('pdfjs-dist/legacy/build/pdf.mjs');
  extractPdf = (bytes) => extractTextFromPdf(bytes, { open: pdfJsOpener(legacy) });

  writeFileSync(path('good.md'), '# Notes\n\nSome *markdown*, and ünïcödé.\n');
  writeFileSync(path('table.csv'), 'col1\tcol2\r\nrow\tvalue\r\n');
  writeFileSync(path('nul.log'), sprinkledNul(1000, 20));
  writeFileSync(path('exact.txt'), 'a'.repeat(5_242_880));
  writeFileSync(path('over.txt'), 'a'.repeat(5_242_881));
  writeFileSync(path('huge.txt'), Buffer.alloc(20 * 1024 * 1024 + 1, 'a'));
  writeFileSync(path('latin1.txt'), Buffer.from([0x62, 0x6c, 0xe5, 0x62, 0xe6, 0x72]));
  writeFileSync(path('report.pdf'), await textPdf([['Quarterly report'], [], ['Second page']]));
  writeFileSync(path('SCAN.PDF'), await imageOnlyPdf());
  writeFileSync(path('damaged.pdf'), damagedPdf());
}, 60_000);
afterAll(async () => {
  setTransport(null);
  await host.stop();
  rmSync(dir, { recursive: true, force: true });
});
beforeEach(async () => {
  await raw.execute('DELETE FROM knowledge_docs');
  added = [];
});
afterEach(() => vi.restoreAllMocks());

describe('an upload of several files', { timeout: 60_000 }, () => {
  it('adds each readable file in the dialog order and gives every other one its reason', async () => {
    const logged = captureConsole();
    const names = ['good.md', 'nul.log', 'over.txt', 'huge.txt', 'exact.txt', 'latin1.txt', 'missing.md', 'report.pdf',
      'SCAN.PDF', 'damaged.pdf', 'table.csv'];
    answerOpenDialog(names.map(path));

    const result = await uploadDocumentFiles(add, { extractPdf });

    expect(result).toEqual({
      kind: 'done',
      succeeded: 4,
      failures: [
        { name: 'nul.log', reason: 'fileReadError' },
        { name: 'over.txt', reason: 'fileTooLarge' },
        // Refused by the host above 20 MiB, so over the page's own limit too.
        { name: 'huge.txt', reason: 'fileTooLarge' },
        { name: 'latin1.txt', reason: 'fileReadError' },
        { name: 'missing.md', reason: 'fileReadError' },
        { name: 'SCAN.PDF', reason: 'pdfNoText' },
        { name: 'damaged.pdf', reason: 'fileReadError' },
      ],
    });
    expect(dialogCalls()).toEqual([
      { cmd: 'plugin:dialog|open', args: { options: { multiple: true, filters: [DOCUMENT_FILTER] } } },
    ]);
    expect(DOCUMENT_FILTER).toEqual({ name: 'Documents', extensions: ['txt', 'md', 'json', 'csv', 'log', 'pdf'] });

    // Each added at the front of the list: the last file first.
    const listed = added;
    expect(listed.map((d) => [d.filename, d.filename === 'exact.txt' ? d.content.length : d.content, d.pinned])).toEqual([
      ['table.csv', 'col1\tcol2\r\nrow\tvalue\r\n', false],
      ['report.pdf', 'Quarterly report\n\nSecond page', false],
      ['exact.txt', 5_242_880, false],
      ['good.md', '# Notes\n\nSome *markdown*, and ünïcödé.\n', false],
    ]);
    for (const d of listed) {
      expect(d.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      expect(new Date(d.createdAt).toISOString()).toBe(d.createdAt);
    }
    const rows = await storedRows(4);
    expect(rows.map((r) => [r.id, r.filename, r.content.length, r.pinned]).sort()).toEqual(
      listed.map((d) => [d.id, d.filename, d.content.length, 0]).sort(),
    );

    const warnings = logged.filter((l) => l.level === 'warn').map((l) => l.text);
    expect(warnings).toContain('[knowledge] Binary file rejected: nul.log');
    expect(warnings).toContain('[knowledge] File too large: over.txt (5242881 chars)');
    const readFailures = warnings.filter((w) => w.startsWith('Failed to read file: '));
    expect(readFailures.map((w) => w.split(' ')[4])).toEqual(
      ['huge.txt', 'latin1.txt', 'missing.md', 'damaged.pdf'].map(path),
    );
    expect(readFailures[0]).toContain('File too large');
  });

  it.each([
    { name: 'a cancelled dialog', answers: [null] as (string[] | null)[], logged: [] as string[] },
    { name: 'a failed dialog', answers: [], logged: ['File dialog failed: preset dialog answers:'] },
  ])('does nothing after $name', async ({ answers, logged }) => {
    const lines = captureConsole();
    answerOpenDialog(...answers);
    expect(await uploadDocumentFiles(add, { extractPdf })).toEqual({ kind: 'cancelled' });
    expect(added).toEqual([]);
    expect(lines.map((l) => l.text.slice(0, logged[0]?.length ?? 0))).toEqual(logged);
  });

  it('keeps a file in the list, and logs the failure, when the database refuses to store it', async () => {
    const lines = captureConsole();
    await raw.execute("CREATE TRIGGER refuse_insert BEFORE INSERT ON knowledge_docs BEGIN SELECT RAISE(ABORT, 'no room'); END");
    try {
      answerOpenDialog([path('good.md')]);
      expect(await uploadDocumentFiles(add, { extractPdf })).toEqual({ kind: 'done', succeeded: 1, failures: [] });
      expect(added.map((d) => d.filename)).toEqual(['good.md']);
      await vi.waitFor(() => expect(lines.map((l) => l.text)).toEqual([expect.stringMatching(/^Failed to save knowledge doc: .*no room/)]));
      expect(await loadKnowledgeDocs()).toEqual([]);
    } finally {
      await raw.execute('DROP TRIGGER refuse_insert');
    }
  });
});

describe('displayName', () => {
  it.each([
    ['/home/kari/notes/plan.md', 'plan.md'],
    ['C:\\Users\\kari\\Documents\\plan.txt', 'plan.txt'],
    ['/mixed/dir\\plan.log', 'plan.log'],
    ['plan.csv', 'plan.csv'],
    ['/ends/with/slash/', '/ends/with/slash/'],
  ])('%s: %s', (p, name) => {
    expect(displayName(p)).toBe(name);
  });
});

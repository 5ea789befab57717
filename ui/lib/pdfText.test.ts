// PDF text extraction: real files through pdf.js, and stand-in documents for
// release, notes and the open limit. Under Node pdf.js parses in-process, and
// the tests take its legacy build (the same library for older runtimes: the
// modern build that the program runs in its worker needs Node 22).
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  damagedPdf,
  imageOnlyPdf,
  numberedPagesPdf,
  repeatedTextPdf,
  textPdf,
} from '../test/pdfFixtures';
import {
  extractTextFromPdf,
  joinPdfShares,
  PDF_BYTES_PER_READER,
  PDF_PAGES_IN_FLIGHT,
  pdfJsOpener,
  pdfReaderCount,
  readPdfShare,
  sharePages,
  type PdfDocument,
  type PdfJsModule,
  type PdfLoadingTask,
  type PdfOpener,
  type PdfTextReply,
  type PdfTextRequest,
} from './pdfText';

const PAGE_NOTE = '\n\n[Extraction truncated at 300 pages; source PDF has more.]';
const PAIR = '\u{1F600}';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/** pdf.js as the tests run it, with its calls to getDocument and releases recorded. */
async function recordedPdfJs() {
  const legacy: PdfJsModule = await import('pdfjs-dist/legacy/build/pdf.mjs');
  const getDocument = vi.fn(legacy.getDocument);
  const inner = pdfJsOpener({ ...legacy, getDocument });
  const releases = vi.fn();
  const open: PdfOpener = (data) => {
    const task = inner(data);
    return { promise: task.promise, destroy: () => (releases(), task.destroy()) };
  };
  return { open, getDocument, releases };
}

// Real documents through pdf.js take seconds on a busy two-core machine.
describe('extractTextFromPdf with pdf.js', { timeout: 60_000 }, () => {
  it('joins the items of each page with spaces, collapses white space and skips pages without text', async () => {
    const { open, getDocument, releases } = await recordedPdfJs();
    const bytes = await textPdf([['  First    page', 'second line '], [], ['Third page']]);
    expect(await extractTextFromPdf(bytes, { open })).toBe('First page second line\n\nThird page');
    expect(getDocument).toHaveBeenCalledWith(expect.objectContaining({ isEvalSupported: false }));
    expect(releases).toHaveBeenCalledTimes(1);
  });

  it('reads 300 pages of a 400-page file and adds the page note', async () => {
    const { open } = await recordedPdfJs();
    const pages = Array.from({ length: 300 }, (_, i) => `Page ${i + 1}`);
    expect(await extractTextFromPdf(await numberedPagesPdf(400), { open })).toBe(pages.join('\n\n') + PAGE_NOTE);
  });

  it('gives the empty text for a page that holds only an image', async () => {
    const { open } = await recordedPdfJs();
    expect(await extractTextFromPdf(await imageOnlyPdf(), { open })).toBe('');
  });

  it('gives the empty text, without the page note, for more than 300 pages without text', async () => {
    const { open } = await recordedPdfJs();
    expect(await extractTextFromPdf(await textPdf(Array.from({ length: 301 }, () => [])), { open })).toBe('');
  });

  it('stops at 4,500,000 characters, backing off before a surrogate pair, with the cut note', async () => {
    const { open } = await recordedPdfJs();
    // 250 units a glyph with a pair at units 161–162; 100,000 units a page.
    const glyph = `${'y'.repeat(161)}${PAIR}${'y'.repeat(87)}`;
    const page = glyph.repeat(400);
    const text = await extractTextFromPdf(await repeatedTextPdf(46, 400, glyph), { open, locale: 'en-US' });
    // 44 whole pages and their separators take 4,400,088; the 45th may add
    // 99,912 units, whose last is the high half of a pair.
    const expected = `${Array(44).fill(page).join('\n\n')}\n\n${page.slice(0, 99_911)}`;
    expect(text.length).toBe(4_499_999 + '\n\n[Extraction truncated at 4,500,000 characters.]'.length);
    expect(text === `${expected}\n\n[Extraction truncated at 4,500,000 characters.]`).toBe(true);
  });

  it('rejects a damaged file and releases it', async () => {
    const { open, releases } = await recordedPdfJs();
    await expect(extractTextFromPdf(damagedPdf(), { open })).rejects.toThrow(/Invalid PDF/);
    expect(releases).toHaveBeenCalledTimes(1);
  });
});

/**
 * A document of pages given as their items, a text as a text item; a page
 * that is an Error fails to load.
 */
function standIn(pages: readonly (readonly (string | object)[] | Error)[], numPages = pages.length) {
  const cleanups: number[] = [];
  const destroy = vi.fn(async () => {});
  const doc: PdfDocument = {
    numPages,
    async getPage(n) {
      const page = pages[n - 1];
      if (page instanceof Error) throw page;
      return {
        streamTextContent: () => {
          const items = (page ?? []).map((item) => (typeof item === 'string' ? { str: item, hasEOL: false } : item));
          // Two chunks, as pdf.js sends long pages.
          return new ReadableStream({
            start(controller) {
              controller.enqueue({ items: items.slice(0, 1) });
              controller.enqueue({ items: items.slice(1) });
              controller.close();
            },
          });
        },
        cleanup: () => cleanups.push(n),
      };
    },
  };
  const open: PdfOpener = (): PdfLoadingTask => ({ promise: Promise.resolve(doc), destroy });
  return { open, cleanups, destroy };
}

describe('extractTextFromPdf over a stand-in document', () => {
  it('releases each page it read (the pages read ahead too), and the document when a page fails', async () => {
    const { open, cleanups, destroy } = standIn([['one'], new Error('broken page'), ['three']]);
    await expect(extractTextFromPdf(new Uint8Array(), { open })).rejects.toThrow('broken page');
    await vi.waitFor(() => expect([...cleanups].sort()).toEqual([1, 3]));
    expect(destroy).toHaveBeenCalledTimes(1);
  });

  it('reads a few pages ahead of the one it joins, never more', async () => {
    const { open: openStandIn, cleanups } = standIn(Array.from({ length: 12 }, (_, i) => [`page ${i + 1}`]));
    let reading = 0;
    let most = 0;
    // Counts the pages asked for and not yet released.
    const open: PdfOpener = (data) => {
      const task = openStandIn(data);
      return {
        destroy: task.destroy,
        promise: task.promise.then((doc) => ({
          numPages: doc.numPages,
          async getPage(n: number) {
            most = Math.max(most, ++reading);
            const page = await doc.getPage(n);
            return { streamTextContent: () => page.streamTextContent(), cleanup: () => (reading--, page.cleanup()) };
          },
        })),
      };
    };
    const text = await extractTextFromPdf(new Uint8Array(), { open });
    expect(most).toBe(PDF_PAGES_IN_FLIGHT);
    expect(text).toBe(Array.from({ length: 12 }, (_, i) => `page ${i + 1}`).join('\n\n'));
    expect([...cleanups].sort((a, b) => a - b)).toEqual(Array.from({ length: 12 }, (_, i) => i + 1));
  });

  it('ignores marked-content items, which carry no text', async () => {
    const { open } = standIn([[{ type: 'beginMarkedContent', id: 'p1' }, 'kept', { type: 'endMarkedContent' }]]);
    expect(await extractTextFromPdf(new Uint8Array(), { open })).toBe('kept');
  });

  it.each([
    { locale: 'en-US', number: '4,500,000' },
    { locale: 'nb-NO', number: '4\u00a0500\u00a0000' },
  ])('groups the cut note in $locale, and lets the page note win over it', async ({ locale, number }) => {
    const big = ['x'.repeat(3_000_000), 'z'.repeat(2_000_000)];
    const cut = standIn([[big[0]!], [big[1]!], ['read ahead, not kept']]);
    expect(await extractTextFromPdf(new Uint8Array(), { open: cut.open, locale })).toBe(
      `${big[0]}\n\n${'z'.repeat(1_499_998)}\n\n[Extraction truncated at ${number} characters.]`,
    );
    // The page read ahead past the cut is released too.
    await vi.waitFor(() => expect([...cut.cleanups].sort()).toEqual([1, 2, 3]));
    const long = standIn([[big[0]!], [big[1]!]], 301);
    expect(await extractTextFromPdf(new Uint8Array(), { open: long.open, locale })).toBe(
      `${big[0]}\n\n${'z'.repeat(1_499_998)}${PAGE_NOTE}`,
    );
  });

  it('keeps nothing of a page that starts exactly at the limit, yet notes the cut', async () => {
    const { open } = standIn([['x'.repeat(4_499_998)], ['more']]);
    expect(await extractTextFromPdf(new Uint8Array(), { open, locale: 'en-US' })).toBe(
      `${'x'.repeat(4_499_998)}\n\n[Extraction truncated at 4,500,000 characters.]`,
    );
  });

  it('rejects a document that has not opened after 30 seconds, and releases it', async () => {
    vi.useFakeTimers();
    const destroy = vi.fn(async () => {});
    const open: PdfOpener = () => ({ promise: new Promise(() => {}), destroy });
    const settled = vi.fn();
    const extraction = extractTextFromPdf(new Uint8Array(), { open });
    extraction.then(settled, settled);
    await vi.advanceTimersByTimeAsync(29_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(extraction).rejects.toThrow('The PDF did not open within 30 seconds');
    expect(destroy).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('a document shared among readers', () => {
  it.each([
    { pages: 300, of: 3, runs: [[1, 100], [101, 200], [201, 300]] },
    { pages: 400, of: 3, runs: [[1, 100], [101, 200], [201, 300]] },
    { pages: 10, of: 3, runs: [[1, 3], [4, 6], [7, 10]] },
    { pages: 2, of: 3, runs: [[1, 0], [1, 1], [2, 2]] },
    { pages: 0, of: 2, runs: [[1, 0], [1, 0]] },
    { pages: 7, of: 1, runs: [[1, 7]] },
  ])('shares $pages pages among $of readers in runs of about equal length, each page once', ({ pages, of, runs }) => {
    expect(Array.from({ length: of }, (_, index) => sharePages(pages, { index, of })).map(({ first, last }) => [first, last])).toEqual(runs);
  });

  it.each([
    { size: 0, cores: 8, readers: 1 },
    { size: PDF_BYTES_PER_READER, cores: 8, readers: 1 },
    { size: PDF_BYTES_PER_READER + 1, cores: 8, readers: 2 },
    { size: 20 * 1024 * 1024, cores: 8, readers: 3 },
    { size: 20 * 1024 * 1024, cores: 3, readers: 2 },
    { size: 20 * 1024 * 1024, cores: 2, readers: 1 },
    { size: 20 * 1024 * 1024, cores: 1, readers: 1 },
  ])('gives $size bytes on $cores cores $readers readers', ({ size, cores, readers }) => {
    expect(pdfReaderCount(size, cores)).toBe(readers);
  });

  it('joins the shares of a real file into the text one reader gives', { timeout: 60_000 }, async () => {
    const { open } = await recordedPdfJs();
    const bytes = await numberedPagesPdf(400);
    const whole = await extractTextFromPdf(bytes.slice(), { open });
    const shares = await Promise.all([0, 1, 2].map((index) => readPdfShare(bytes.slice(), open, { index, of: 3 })));
    expect(shares.map((share) => [share.numPages, share.texts[0], share.texts.length])).toEqual([
      [400, 'Page 1', 100],
      [400, 'Page 101', 100],
      [400, 'Page 201', 100],
    ]);
    expect(joinPdfShares(shares, 'en-US')).toBe(whole);
  });

  it('cuts across shares where one reader would, and a share stops reading once it alone is past the limit', async () => {
    const big = (c: string) => [c.repeat(2_000_000)];
    const { open } = standIn([big('a'), big('b'), big('c'), big('d'), ['e'], ['f']]);
    const shares = await Promise.all([0, 1].map((index) => readPdfShare(new Uint8Array(), open, { index, of: 2 })));
    // The second share (pages 4 to 6) fits whole; the first stops at its
    // third page, kept to one unit past the room the share leaves.
    expect(shares.map((share) => share.texts.map((text) => [text[0], text.length]))).toEqual([
      [['a', 2_000_000], ['b', 2_000_000], ['c', 499_997]],
      [['d', 2_000_000], ['e', 1], ['f', 1]],
    ]);
    expect(joinPdfShares(shares, 'en-US')).toBe(
      `${'a'.repeat(2_000_000)}\n\n${'b'.repeat(2_000_000)}\n\n${'c'.repeat(499_996)}\n\n[Extraction truncated at 4,500,000 characters.]`,
    );
    expect(joinPdfShares([{ numPages: 301, texts: [] }, { numPages: 301, texts: ['late'] }], 'en-US')).toBe(`late${PAGE_NOTE}`);
    expect(joinPdfShares([{ numPages: 2, texts: [] }, { numPages: 2, texts: [] }], 'en-US')).toBe('');
  });
});

/**
 * Stands in for the program's extraction workers: each runs its share in
 * this process, as pdfTextWorker.ts does in its own thread, and keeps what it
 * was handed.
 */
function inProcessWorkers(open: PdfOpener) {
  const made: { request?: PdfTextRequest; transferred?: Transferable[]; terminated: boolean }[] = [];
  class InProcessWorker {
    onmessage: ((event: { data: PdfTextReply }) => void) | null = null;
    onerror: ((event: unknown) => void) | null = null;
    private readonly seen: (typeof made)[number] = { terminated: false };
    constructor() {
      made.push(this.seen);
    }
    postMessage(request: PdfTextRequest, transferred: Transferable[]) {
      Object.assign(this.seen, { request, transferred });
      const reply = (data: PdfTextReply) => !this.seen.terminated && this.onmessage?.({ data });
      readPdfShare(request.bytes, open, request.share, () => reply({ kind: 'opened' })).then(
        (share) => reply({ kind: 'share', share }),
        (e: Error) => reply({ kind: 'failed', message: e.message }),
      );
    }
    terminate() {
      this.seen.terminated = true;
    }
  }
  vi.stubGlobal('Worker', InProcessWorker);
  return made;
}

describe('extractTextFromPdf in workers', { timeout: 60_000 }, () => {
  it('shares a long file among up to three workers, a copy each but the last, and ends them all', async () => {
    const { open } = await recordedPdfJs();
    const made = inProcessWorkers(open);
    vi.stubGlobal('navigator', { hardwareConcurrency: 8 });
    const bytes = await numberedPagesPdf(900);
    expect(bytes.length).toBeGreaterThan(2 * PDF_BYTES_PER_READER);
    const expected = Array.from({ length: 300 }, (_, i) => `Page ${i + 1}`).join('\n\n') + PAGE_NOTE;

    const buffer = bytes.buffer;
    expect(await extractTextFromPdf(bytes, { locale: 'en-US' })).toBe(expected);
    expect(made.map(({ request }) => request?.share)).toEqual([0, 1, 2].map((index) => ({ index, of: 3 })));
    expect(made.map(({ request }) => request?.bytes.buffer === buffer)).toEqual([false, false, true]);
    expect(made.every(({ terminated }) => terminated)).toBe(true);
  });

  it('fails the document with the first reader that fails, and ends every worker', async () => {
    const { open } = await recordedPdfJs();
    const made = inProcessWorkers(open);
    vi.stubGlobal('navigator', { hardwareConcurrency: 4 });
    const damaged = new Uint8Array(3 * PDF_BYTES_PER_READER);
    damaged.set(damagedPdf());
    await expect(extractTextFromPdf(damaged)).rejects.toThrow(/Invalid PDF/);
    expect(made).toHaveLength(3);
    expect(made.every(({ terminated }) => terminated)).toBe(true);
  });
});

// The text of a PDF file for the knowledge base. In the program the
// extraction runs in dedicated web workers of ours, whose script the
// program serves from its own assets (never a blob: or remote script): a
// long document's pages are shared among a few, each parsing its own copy
// with pdf.js in-thread and joining its pages' texts there, so the page's
// thread only hands over the bytes and takes one message from each worker,
// never one per page. pdf.js lives in that worker's chunk alone, so the
// page's main chunk does not carry it.
//
// A PDF is outside input: the parser runs with eval switched off, and each
// document gets its own workers, ended when the extraction ends, so a file
// that hangs the parser fails alone.
import { groupDigits } from './knowledge/format';
import { truncateUtf16 } from './knowledge/textCut';
import { withinTimeLimit } from './timeLimit';

/** Pages read at most; a longer document gets the page note. */
export const PDF_MAX_PAGES = 300;
/** Characters kept at most (UTF-16 units, the page separators counted). */
export const PDF_TEXT_MAX_LENGTH = 4_500_000;
/** Time the document may take to open. */
export const PDF_OPEN_TIMEOUT_MS = 30_000;

/** What extraction uses of a pdf.js loading task and its document. */
export interface PdfLoadingTask {
  readonly promise: Promise<PdfDocument>;
  /** Releases the document and whatever parses it. */
  destroy(): Promise<void>;
}
export interface PdfDocument {
  readonly numPages: number;
  getPage(pageNumber: number): Promise<PdfPage>;
}
export interface PdfPage {
  /** The page's text items in chunks. */
  streamTextContent(): ReadableStream<{ items: readonly object[] }>;
  cleanup(): unknown;
}

/** Starts opening one document. The bytes' buffer may be handed to the parser and must not be used after. */
export type PdfOpener = (data: Uint8Array) => PdfLoadingTask;

/** The part of the pdf.js module that opening needs. */
export type PdfJsModule = Pick<typeof import('pdfjs-dist'), 'getDocument' | 'VerbosityLevel'>;

/**
 * Opens documents with `pdfjs`, parsing in the calling thread: in the
 * program that is the extraction's own worker (pdfTextWorker.ts), under Node
 * the tests' process.
 */
export function pdfJsOpener(pdfjs: PdfJsModule): PdfOpener {
  return (data) => {
    const task = pdfjs.getDocument({
      data,
      isEvalSupported: false,
      // Only text is read: no fonts are handed to the page.
      disableFontFace: true,
      verbosity: pdfjs.VerbosityLevel.ERRORS,
    });
    return { promise: task.promise, destroy: () => task.destroy() };
  };
}

export interface PdfExtractionOptions {
  /**
   * How documents are opened, the extraction running in the caller's thread
   * (default: the extraction in workers of its own, with the bundled pdf.js).
   */
  open?: PdfOpener;
  /** Digit grouping of the notes (default: the runtime's locale). */
  locale?: string;
}

/**
 * The text of pages 1 to 300, in order, one blank line between pages that
 * have text; a page's text items are joined with spaces and its white space
 * collapsed. The text stops at 4,500,000 characters (never inside a surrogate
 * pair), with a note; a document of more than 300 pages gets the page note
 * instead. A document with no text at all gives the empty text, without a
 * note. Rejects when the file does not open within 30 seconds or is not a
 * readable PDF; the document is released in every case.
 */
export async function extractTextFromPdf(bytes: Uint8Array, options: PdfExtractionOptions = {}): Promise<string> {
  const locale = options.locale ?? new Intl.NumberFormat().resolvedOptions().locale;
  if (!options.open) return extractInWorkers(bytes, locale);
  return joinPdfShares([await readPdfShare(bytes, options.open, { index: 0, of: 1 })], locale);
}

/** One reader's part of a document: the `index`-th (from 0) of `of` runs of pages of about equal length. */
export interface PdfShare {
  index: number;
  of: number;
}

/**
 * What one reader found: the document's page count, and the texts of the
 * pages of its share that have text, in order. A reader stops early once its
 * share alone passes the character limit: nothing after that could be kept.
 */
export interface PdfShareText {
  numPages: number;
  texts: string[];
}

/** The first and last page (from 1) of a share of pages 1 to min(count, 300); last < first when it has none. */
export function sharePages(numPages: number, { index, of }: PdfShare): { first: number; last: number } {
  const read = Math.min(numPages, PDF_MAX_PAGES);
  return { first: Math.floor((index * read) / of) + 1, last: Math.floor(((index + 1) * read) / of) };
}

/**
 * Opens the document and reads the texts of its share's pages. `onOpened` is
 * called once the document has opened, before its pages are read. The
 * document is released in every case.
 */
export async function readPdfShare(bytes: Uint8Array, open: PdfOpener, share: PdfShare, onOpened?: () => void): Promise<PdfShareText> {
  const task = open(bytes);
  try {
    const doc = await withinOpenLimit(task.promise);
    onOpened?.();
    const { first, last } = sharePages(doc.numPages, share);
    const texts: string[] = [];
    let total = 0;
    const nextPage = pagesAhead(doc, first, last);
    for (let n = first; n <= last; n++) {
      const text = await nextPage();
      if (!text) continue;
      if (total + text.length > PDF_TEXT_MAX_LENGTH) {
        // Kept to one unit past the room this share leaves, so that the join
        // still finds the page too long and notes the cut; the pages before
        // this share only leave less room.
        texts.push(text.slice(0, PDF_TEXT_MAX_LENGTH - total + 1));
        break;
      }
      texts.push(text);
      total += text.length + 2;
    }
    return { numPages: doc.numPages, texts };
  } finally {
    await task.destroy().catch((e: unknown) => console.warn('Failed to release PDF document:', e));
  }
}

/** The document's text from its shares, in order: the character cut and the one note applied across them. */
export function joinPdfShares(shares: readonly PdfShareText[], locale: string): string {
  const pages: string[] = [];
  let total = 0;
  let cut = false;
  joining: for (const share of shares) {
    for (const text of share.texts) {
      if (total + text.length > PDF_TEXT_MAX_LENGTH) {
        const kept = truncateUtf16(text, PDF_TEXT_MAX_LENGTH - total);
        if (kept) pages.push(kept);
        cut = true;
        break joining;
      }
      pages.push(text);
      total += text.length + 2;
    }
  }
  // A scan yields no text; a note alone would pass for a document.
  if (pages.length === 0) return '';
  const text = pages.join('\n\n');
  if ((shares[0]?.numPages ?? 0) > PDF_MAX_PAGES) return `${text}\n\n[Extraction truncated at ${PDF_MAX_PAGES} pages; source PDF has more.]`;
  if (cut) return `${text}\n\n[Extraction truncated at ${groupDigits(PDF_TEXT_MAX_LENGTH, locale)} characters.]`;
  return text;
}

/** Pages asked of the parser ahead of the one being joined, so its worker never idles between two pages. */
export const PDF_PAGES_IN_FLIGHT = 4;

/**
 * The texts of pages `first` to `last`, one per call, in order. Up to
 * PDF_PAGES_IN_FLIGHT pages are being read at a time: each page is a round
 * trip to the parser's worker, and waiting for one before asking for the
 * next leaves the worker idle for every trip. Pages asked for but never
 * taken (a cut, a failure) end with the document; their failures are not
 * reported twice.
 */
function pagesAhead(doc: PdfDocument, first: number, last: number): () => Promise<string> {
  const reading: Promise<string>[] = [];
  let asked = first - 1;
  return () => {
    while (asked < last && reading.length < PDF_PAGES_IN_FLIGHT) {
      const page = readPageText(doc, ++asked);
      page.catch(() => undefined);
      reading.push(page);
    }
    return reading.shift() ?? Promise.reject(new Error('no page left to read'));
  };
}

async function readPageText(doc: PdfDocument, pageNumber: number): Promise<string> {
  const page = await doc.getPage(pageNumber);
  try {
    // Read with a reader, not `getTextContent`: that iterates the stream with
    // `for await`, which WebKitGTK's ReadableStream does not support.
    const reader = page.streamTextContent().getReader();
    const strings: string[] = [];
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
      for (const item of chunk.value.items) if ('str' in item && typeof item.str === 'string') strings.push(item.str);
    }
    return strings.join(' ').replace(/\s+/g, ' ').trim();
  } finally {
    page.cleanup();
  }
}

/** Readers a document gets at most, each a worker of its own. */
export const PDF_READERS_MAX = 3;
/** File bytes a reader is given at least: a short document is read by one. */
export const PDF_BYTES_PER_READER = 64 * 1024;

/**
 * Time between the starts of two readers, a few frames: the page's thread
 * loads each worker's script, and two starts within one frame hold it up.
 */
export const PDF_READER_SPACING_MS = 50;

/**
 * How many workers read a document of `size` bytes at once, on a machine of
 * `cores` hardware threads: one core is left to the page, so that its frames
 * keep coming, and a short file is not worth a second copy of the parser.
 */
export function pdfReaderCount(size: number, cores: number): number {
  return Math.max(1, Math.min(PDF_READERS_MAX, cores - 1, Math.ceil(size / PDF_BYTES_PER_READER)));
}

/** What the page asks of an extraction worker: one share of one document, whose buffer is handed over. */
export interface PdfTextRequest {
  bytes: Uint8Array;
  share: PdfShare;
}
/** What an extraction worker answers: `opened` once, then its share's texts or the failure's message. */
export type PdfTextReply =
  | { kind: 'opened' }
  | { kind: 'share'; share: PdfShareText }
  | { kind: 'failed'; message: string };

/**
 * The extraction run in workers of its own (pdfTextWorker.ts), each reading
 * one share of the pages of its own copy of the document, with the open
 * limit kept here: a parser stuck in a loop keeps its worker from keeping
 * any time, and ending the worker is the only way to stop it. Each page of
 * a long document costs the parser about the same, so shares of equal
 * length finish together. The first failure fails the document.
 */
async function extractInWorkers(bytes: Uint8Array, locale: string): Promise<string> {
  const of = pdfReaderCount(bytes.length, navigator.hardwareConcurrency || 1);
  const workers: Worker[] = [];
  try {
    const readers: ReturnType<typeof readShareInWorker>[] = [];
    for (let index = 0; index < of; index++) {
      if (index > 0) await new Promise((resolve) => setTimeout(resolve, PDF_READER_SPACING_MS));
      const worker = new Worker(new URL('./pdfTextWorker.ts', import.meta.url), { type: 'module', name: 'pdf.js' });
      workers.push(worker);
      // The last reader is handed the bytes themselves, the others copies.
      readers.push(readShareInWorker(worker, { bytes: index === of - 1 ? bytes : bytes.slice(), share: { index, of } }));
    }
    await withinOpenLimit(Promise.all(readers.map(({ opened, text }) => Promise.race([opened, text]))));
    return joinPdfShares(await Promise.all(readers.map(({ text }) => text)), locale);
  } finally {
    for (const worker of workers) worker.terminate();
  }
}

function readShareInWorker(worker: Worker, request: PdfTextRequest): { opened: Promise<void>; text: Promise<PdfShareText> } {
  let hasOpened: () => void = () => {};
  const opened = new Promise<void>((resolve) => (hasOpened = resolve));
  const text = new Promise<PdfShareText>((resolve, reject) => {
    worker.onmessage = ({ data }: MessageEvent<PdfTextReply | { kind?: undefined }>) => {
      // pdf.js' worker module, loaded in a worker, also greets the worker's
      // own port in its own format; only our replies have a kind.
      if (data.kind === 'opened') hasOpened();
      else if (data.kind === 'share') resolve(data.share);
      else if (data.kind === 'failed') reject(new Error(data.message));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      reject(new Error(`The PDF text worker failed: ${event.message}`));
    };
  });
  text.catch(() => undefined);
  worker.postMessage(request, [request.bytes.buffer]);
  return { opened, text };
}

function withinOpenLimit<T>(opening: Promise<T>): Promise<T> {
  return withinTimeLimit(opening, PDF_OPEN_TIMEOUT_MS, `The PDF did not open within ${PDF_OPEN_TIMEOUT_MS / 1000} seconds`);
}

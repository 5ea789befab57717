// The text of a PDF file for the knowledge base. In the program the whole
// extraction runs in a dedicated web worker of ours, whose script the
// program serves from its own assets (never a blob: or remote script):
// pdf.js parses there in-thread and the page texts are joined there, so the
// page's thread only hands over the bytes and takes the finished text, and
// never a message per page. pdf.js lives in that worker's chunk alone, so
// the page's main chunk does not carry it.
//
// A PDF is outside input: the parser runs with eval switched off, and each
// document gets its own worker, ended when the extraction ends, so a file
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
   * (default: the whole extraction in a worker of its own, with the bundled pdf.js).
   */
  open?: PdfOpener;
  /** Digit grouping of the notes (default: the runtime's locale). */
  locale?: string;
  /** Called once, when the document has opened (before its pages are read). */
  onOpened?: () => void;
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
  if (!options.open) return extractInWorker(bytes, options.locale ?? new Intl.NumberFormat().resolvedOptions().locale);
  const task = options.open(bytes);
  try {
    const doc = await withinOpenLimit(task.promise);
    options.onOpened?.();
    const pages: string[] = [];
    let total = 0;
    let cut = false;
    const nextPage = pagesAhead(doc, Math.min(doc.numPages, PDF_MAX_PAGES));
    for (let n = 1; n <= Math.min(doc.numPages, PDF_MAX_PAGES); n++) {
      const text = await nextPage();
      if (!text) continue;
      if (total + text.length > PDF_TEXT_MAX_LENGTH) {
        const kept = truncateUtf16(text, PDF_TEXT_MAX_LENGTH - total);
        if (kept) pages.push(kept);
        cut = true;
        break;
      }
      pages.push(text);
      total += text.length + 2;
    }
    // A scan yields no text; a note alone would pass for a document.
    if (pages.length === 0) return '';
    const text = pages.join('\n\n');
    if (doc.numPages > PDF_MAX_PAGES) return `${text}\n\n[Extraction truncated at ${PDF_MAX_PAGES} pages; source PDF has more.]`;
    if (cut) return `${text}\n\n[Extraction truncated at ${groupDigits(PDF_TEXT_MAX_LENGTH, options.locale)} characters.]`;
    return text;
  } finally {
    await task.destroy().catch((e: unknown) => console.warn('Failed to release PDF document:', e));
  }
}

/** Pages asked of the parser ahead of the one being joined, so its worker never idles between two pages. */
export const PDF_PAGES_IN_FLIGHT = 4;

/**
 * The texts of pages 1 to `last`, one per call, in order. Up to
 * PDF_PAGES_IN_FLIGHT pages are being read at a time: each page is a round
 * trip to the parser's worker, and waiting for one before asking for the
 * next leaves the worker idle for every trip. Pages asked for but never
 * taken (a cut, a failure) end with the document; their failures are not
 * reported twice.
 */
function pagesAhead(doc: PdfDocument, last: number): () => Promise<string> {
  const reading: Promise<string>[] = [];
  let asked = 0;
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

/** What the page asks of the extraction worker: one document, whose buffer is handed over. */
export interface PdfTextRequest {
  bytes: Uint8Array;
  locale: string;
}
/** What the extraction worker answers: `opened` once, then the text or the failure's message. */
export type PdfTextReply =
  | { kind: 'opened' }
  | { kind: 'text'; text: string }
  | { kind: 'failed'; message: string };

/**
 * `extractTextFromPdf` run in a worker of its own (pdfTextWorker.ts), with
 * the open limit kept here: a parser stuck in a loop keeps the worker from
 * keeping any time, and ending the worker is the only way to stop it.
 */
async function extractInWorker(bytes: Uint8Array, locale: string): Promise<string> {
  const worker = new Worker(new URL('./pdfTextWorker.ts', import.meta.url), { type: 'module', name: 'pdf.js' });
  try {
    let opened: () => void = () => {};
    const hasOpened = new Promise<void>((resolve) => (opened = resolve));
    const text = new Promise<string>((resolve, reject) => {
      worker.onmessage = ({ data }: MessageEvent<PdfTextReply | { kind?: undefined }>) => {
        // pdf.js' worker module, loaded in a worker, also greets the worker's
        // own port in its own format; only our replies have a kind.
        if (data.kind === 'opened') opened();
        else if (data.kind === 'text') resolve(data.text);
        else if (data.kind === 'failed') reject(new Error(data.message));
      };
      worker.onerror = (event) => {
        event.preventDefault();
        reject(new Error(`The PDF text worker failed: ${event.message}`));
      };
    });
    text.catch(() => undefined);
    const request: PdfTextRequest = { bytes, locale };
    worker.postMessage(request, [bytes.buffer]);
    await withinOpenLimit(Promise.race([hasOpened, text]));
    return await text;
  } finally {
    worker.terminate();
  }
}

function withinOpenLimit<T>(opening: Promise<T>): Promise<T> {
  return withinTimeLimit(opening, PDF_OPEN_TIMEOUT_MS, `The PDF did not open within ${PDF_OPEN_TIMEOUT_MS / 1000} seconds`);
}

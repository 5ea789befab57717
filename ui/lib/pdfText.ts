/// <reference types="vite/client" />
// The text of a PDF file for the knowledge base. pdf.js parses the file in a
// dedicated web worker whose script the program serves from its own assets
// (never a blob: or remote script); the library is loaded on first use, so
// the page's main chunk does not carry it.
//
// A PDF is outside input: the parser runs with eval switched off, and each
// document gets its own worker, ended when the document is released, so a
// file that hangs the parser fails alone.
import pdfWorkerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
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
export type PdfJsModule = Pick<typeof import('pdfjs-dist'), 'getDocument' | 'PDFWorker' | 'VerbosityLevel'>;

/**
 * Opens documents with `pdfjs`, each in a worker from `startWorker`. Without
 * one, pdf.js parses in-process, as it always does under Node (the tests).
 */
export function pdfJsOpener(pdfjs: PdfJsModule, startWorker?: () => Worker): PdfOpener {
  return (data) => {
    const port = startWorker?.();
    const worker = port ? pdfjs.PDFWorker.create({ port, verbosity: pdfjs.VerbosityLevel.ERRORS }) : undefined;
    const task = pdfjs.getDocument({
      data,
      worker,
      isEvalSupported: false,
      // Only text is read: no fonts are handed to the page.
      disableFontFace: true,
      verbosity: pdfjs.VerbosityLevel.ERRORS,
    });
    return {
      promise: task.promise,
      async destroy() {
        const released = task.destroy();
        if (!port) return released;
        // A worker stuck on a hostile file never answers the release; ending
        // it frees the thread and everything it parsed.
        released.catch(() => {});
        worker?.destroy();
        port.terminate();
      },
    };
  };
}

async function bundledPdfOpener(): Promise<PdfOpener> {
  const pdfjs = await import('pdfjs-dist');
  return pdfJsOpener(pdfjs, () => new Worker(pdfWorkerUrl, { type: 'module', name: 'pdf.js' }));
}

export interface PdfExtractionOptions {
  /** How documents are opened (default: the bundled pdf.js in its own worker). */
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
  const open = options.open ?? (await bundledPdfOpener());
  const task = open(bytes);
  try {
    const doc = await withinOpenLimit(task.promise);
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

function withinOpenLimit<T>(opening: Promise<T>): Promise<T> {
  return withinTimeLimit(opening, PDF_OPEN_TIMEOUT_MS, `The PDF did not open within ${PDF_OPEN_TIMEOUT_MS / 1000} seconds`);
}

// A worker in which the program extracts a PDF's text (see pdfText.ts):
// one share of one document's pages per worker, and the worker is ended
// after it.
//
// pdf.js is asked to parse in this thread rather than start a worker of its
// own: its worker module, imported here, registers itself as the in-thread
// parser (globalThis.pdfjsWorker), which pdf.js then uses instead of a
// worker script.
import 'pdfjs-dist/build/pdf.worker.mjs';
import * as pdfjs from 'pdfjs-dist';
import { pdfJsOpener, readPdfShare, type PdfTextReply, type PdfTextRequest } from './pdfText';

interface WorkerScope {
  onmessage: ((event: MessageEvent<PdfTextRequest>) => void) | null;
  postMessage(message: PdfTextReply): void;
}
const scope = globalThis as unknown as WorkerScope;

scope.onmessage = ({ data: { bytes, share } }) => {
  scope.onmessage = null;
  readPdfShare(bytes, pdfJsOpener(pdfjs), share, () => scope.postMessage({ kind: 'opened' })).then(
    (texts) => scope.postMessage({ kind: 'share', share: texts }),
    (e: unknown) => scope.postMessage({ kind: 'failed', message: e instanceof Error ? e.message : String(e) }),
  );
};

// Uploading files into the knowledge base: the open dialog, then each chosen
// file read as text (a PDF through its text extraction), checked, and added.
// One file's failure never stops the others.
import { open } from '../host/dialog';
import { invoke } from '../host/commands';
import { readFileBytes } from '../host/fileBytes';
import { extractTextFromPdf } from '../pdfText';
import { addWithoutWaiting, newKnowledgeDocument, type AddDocument } from './documents';
import { fileTextProblem } from './documentText';
import type { UploadFailure, UploadFailureReason } from './notice';

/** The one filter of the open dialog. */
export const DOCUMENT_FILTER = { name: 'Documents', extensions: ['txt', 'md', 'json', 'csv', 'log', 'pdf'] };

export type UploadResult =
  /** The dialog was cancelled, or failed (logged): nothing happened. */
  | { kind: 'cancelled' }
  | { kind: 'done'; succeeded: number; failures: UploadFailure[] };

export interface UploadOptions {
  /** The text of a PDF (default: `extractTextFromPdf` with the bundled pdf.js). */
  extractPdf?: (bytes: Uint8Array) => Promise<string>;
}

/** The paths the user chose, in the dialog's order; null when cancelled or when the dialog failed. */
export async function chooseDocumentFiles(): Promise<string[] | null> {
  try {
    const chosen = await open({ multiple: true, filters: [DOCUMENT_FILTER] });
    if (chosen === null) return null;
    return Array.isArray(chosen) ? chosen : [chosen];
  } catch (e) {
    console.warn('File dialog failed:', e);
    return null;
  }
}

/** The name after the last "/" or "\" of a path (the whole path when that is empty). */
export function displayName(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  return name || path;
}

/**
 * The open dialog, then `addDocuments` of the chosen paths. Each added
 * document goes to `add` without waiting for its database write.
 */
export async function uploadDocumentFiles(add: AddDocument, options: UploadOptions = {}): Promise<UploadResult> {
  const paths = await chooseDocumentFiles();
  if (!paths) return { kind: 'cancelled' };
  return { kind: 'done', ...(await addDocumentFiles(paths, add, options)) };
}

/** Reads, checks and adds each path in order; counts the successes and collects the failures. */
export async function addDocumentFiles(
  paths: readonly string[],
  add: AddDocument,
  options: UploadOptions = {},
): Promise<{ succeeded: number; failures: UploadFailure[] }> {
  const extractPdf = options.extractPdf ?? ((bytes: Uint8Array) => extractTextFromPdf(bytes));
  let succeeded = 0;
  const failures: UploadFailure[] = [];
  for (const path of paths) {
    const name = displayName(path);
    const reason = await addDocumentFile(path, name, add, extractPdf);
    if (reason) failures.push({ name, reason });
    else succeeded += 1;
  }
  return { succeeded, failures };
}

async function addDocumentFile(
  path: string,
  name: string,
  add: AddDocument,
  extractPdf: (bytes: Uint8Array) => Promise<string>,
): Promise<UploadFailureReason | null> {
  const isPdf = name.toLowerCase().endsWith('.pdf');
  let text: string;
  try {
    text = isPdf ? await extractPdf(await readFileBytes(path)) : await invoke('read_file_content', { path });
  } catch (e) {
    console.warn('Failed to read file:', path, e);
    return isRefusedAsTooLarge(e) && !isPdf ? 'fileTooLarge' : 'fileReadError';
  }
  if (isPdf && text.trim() === '') return 'pdfNoText';
  // A PDF's text is the extractor's: never binary, and within the length
  // limit (its own limit is lower).
  const problem = isPdf ? null : fileTextProblem(text);
  if (problem === 'binary') {
    console.warn(`[knowledge] Binary file rejected: ${name}`);
    return 'fileReadError';
  }
  if (problem === 'tooLarge') {
    console.warn(`[knowledge] File too large: ${name} (${text.length} chars)`);
    return 'fileTooLarge';
  }
  addWithoutWaiting(add, newKnowledgeDocument(name, text));
  return null;
}

/**
 * Whether the host refused the file for its size (over 20 MiB): such a file
 * is longer than the page's own limit in any encoding, so it fails as too
 * large, not as unreadable.
 */
function isRefusedAsTooLarge(e: unknown): boolean {
  return /: File too large$|^File too large \(/.test(String(e));
}

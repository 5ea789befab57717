// Adding a public web page by its address: the host fetches it, the page
// keeps its readable text, cut to 50,000 characters.
import { invoke, type HttpResult } from '../host/commands';
import { addWithoutWaiting, newKnowledgeDocument, type AddDocument } from './documents';
import { FETCHED_TEXT_MAX_LENGTH, isTextualContentType } from './documentText';
import type { KnowledgeNotice } from './notice';
import { stripHtml } from './stripHtml';
import { truncateUtf16 } from './textCut';

export interface AddressResult {
  /** Whether a document was added (the address input is then cleared; on every failure it stays). */
  added: boolean;
  /** What the message area says: a failure, the cut note, or nothing. */
  notice: KnowledgeNotice | null;
}

/**
 * Fetches the trimmed address and adds its text as a document named by the
 * address, without waiting for the database write. Refused: a status of 400
 * or more, a content type that is not text (a missing one passes), a page
 * with no readable text. A failed call gives the host's text (for a refused
 * address the public-address guard's). Never rejects.
 */
export async function addPageFromAddress(input: string, add: AddDocument): Promise<AddressResult> {
  const url = input.trim();
  if (!url) return { added: false, notice: null };
  let response: HttpResult;
  try {
    response = await invoke('fetch_public_url', { url });
  } catch (e) {
    return { added: false, notice: { kind: 'fetchFailed', detail: e instanceof Error ? e.message : String(e) } };
  }
  if (response.status >= 400) return { added: false, notice: { kind: 'page', key: 'fetchError' } };
  // The host gives header names in lower case; the other spelling costs nothing.
  const type = response.headers['content-type'] ?? response.headers['Content-Type'];
  if (!isTextualContentType(type)) return { added: false, notice: { kind: 'page', key: 'nonTextualResponse' } };
  // Whatever the type: a plain-text page loses its line breaks too.
  const text = stripHtml(response.body);
  if (text.trim() === '') return { added: false, notice: { kind: 'page', key: 'emptyResponse' } };
  addWithoutWaiting(add, newKnowledgeDocument(url, truncateUtf16(text, FETCHED_TEXT_MAX_LENGTH)));
  const truncated = text.length > FETCHED_TEXT_MAX_LENGTH;
  return { added: true, notice: truncated ? { kind: 'page', key: 'contentTruncated' } : null };
}

// Making and opening knowledge documents: the record a new file or page
// becomes, saving it without holding up the flow, what counts as a web
// address, and opening one in the default browser.
import { invoke } from '../host/commands';
import type { NewKnowledgeDoc } from '../persistence';
import { estimateTokens } from './documentText';
import { groupDigits } from './format';

/** Adds a document to the list and stores it; rejects when the database write fails. */
export type AddDocument = (doc: NewKnowledgeDoc) => Promise<void>;

/** A new, unpinned document added now. */
export function newKnowledgeDocument(filename: string, content: string): NewKnowledgeDoc {
  return { id: crypto.randomUUID(), filename, content, pinned: false, createdAt: new Date().toISOString() };
}

/**
 * Adds `doc` without waiting for the database write: the list shows it at
 * once, and a failed write is logged (the next load shows what was stored).
 */
export function addWithoutWaiting(add: AddDocument, doc: NewKnowledgeDoc): void {
  add(doc).catch((e: unknown) => console.warn('Failed to save knowledge doc:', e));
}

/** Whether a document's name is a web address (it begins with http:// or https://, any case). */
export function isWebAddress(name: string): boolean {
  return /^https?:\/\//i.test(name);
}

/** Opens the address in the default browser; a failure is logged, never thrown. */
export async function openInBrowser(url: string): Promise<void> {
  try {
    await invoke('open_external_url', { url });
  } catch (e) {
    console.warn('Failed to open URL in browser:', e);
  }
}

/**
 * "~" + tokens + " " + `tokensSuffix` + " · " + length + " chars": a
 * document's size as its row and its preview show it, numbers with the
 * digit grouping of `locale` (default: the runtime's). "chars" is the same
 * in every language.
 */
export function documentSize(content: string, tokensSuffix: string, locale?: string): string {
  return `~${groupDigits(estimateTokens(content), locale)} ${tokensSuffix} · ${groupDigits(content.length, locale)} chars`;
}

export interface KnowledgeTotals {
  pinnedTokens: number;
  pinnedCount: number;
  allTokens: number;
  allCount: number;
}

/** The token estimates summed over the pinned documents and over all. */
export function knowledgeTotals(documents: readonly { content: string; pinned: boolean }[]): KnowledgeTotals {
  const totals: KnowledgeTotals = { pinnedTokens: 0, pinnedCount: 0, allTokens: 0, allCount: documents.length };
  for (const d of documents) {
    const tokens = estimateTokens(d.content);
    totals.allTokens += tokens;
    if (d.pinned) {
      totals.pinnedTokens += tokens;
      totals.pinnedCount += 1;
    }
  }
  return totals;
}

/** A totals text ("~${tokens} tokens pinned (${count})") filled in; tokens with digit grouping. */
export function fillTotal(template: string, tokens: number, count: number, locale?: string): string {
  return template.replace('${tokens}', groupDigits(tokens, locale)).replace('${count}', String(count));
}

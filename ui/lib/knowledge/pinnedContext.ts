// The pinned context: the pinned knowledge documents joined into the one text
// that every chat request carries as a system message. Lengths are UTF-16
// code units.
import { groupDigits } from './format';
import { truncateUtf16 } from './textCut';

/** Characters the documents may fill; the closing notes may pass it. */
export const PINNED_CONTEXT_BUDGET = 200_000;

const SEPARATOR = '\n\n---\n\n';
/** A document whose header leaves this much of the budget or less is not started. */
const MIN_ROOM_AFTER_HEADER = 20;
/** Kept free when a document is cut, for its cut note. */
const CUT_RESERVE = 40;

/** What the pinned context reads of a document. */
export interface PinnableDocument {
  filename: string;
  content: string;
  pinned: boolean;
}

/**
 * The pinned documents of `documents`, in list order, each as "[filename]",
 * a line feed and its content, separated by a blank line, "---" and a blank
 * line. A document that does not fit whole is cut (keeping a reserve for its
 * note) and ends the text; one that cannot be started ends it with a note of
 * how many did not fit. The empty text when none is pinned. `locale` sets the
 * digit grouping of the notes (default: the runtime's).
 */
export function buildPinnedContext(documents: readonly PinnableDocument[], locale?: string): string {
  const pinned = documents.filter((d) => d.pinned);
  const parts: string[] = [];
  let used = 0;
  for (const [index, doc] of pinned.entries()) {
    const header = `[${doc.filename}]\n`;
    const room = PINNED_CONTEXT_BUDGET - used - (parts.length > 0 ? SEPARATOR.length : 0);
    if (room <= header.length + MIN_ROOM_AFTER_HEADER) {
      parts.push(
        `[Pinned knowledge truncated — ${pinned.length - index} more document(s) did not fit within the ` +
          `${groupDigits(PINNED_CONTEXT_BUDGET, locale)}-character pinned-context limit.]`,
      );
      break;
    }
    if (header.length + doc.content.length <= room) {
      used += header.length + doc.content.length + (parts.length > 0 ? SEPARATOR.length : 0);
      parts.push(header + doc.content);
      continue;
    }
    const kept = truncateUtf16(doc.content, room - header.length - CUT_RESERVE);
    parts.push(`${header}${kept}\n[…truncated at ${groupDigits(kept.length, locale)} characters]`);
    parts.push(`[Pinned knowledge truncated — remaining ${pinned.length - index - 1} document(s) omitted entirely.]`);
    break;
  }
  return parts.join(SEPARATOR);
}

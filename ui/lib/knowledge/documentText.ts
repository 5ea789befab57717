// Rules for the text of a knowledge document: what counts as text, how long a
// file's or a page's text may be, and the token estimate shown beside it.
// Lengths are UTF-16 code units.

/** A file whose text is longer than this is refused (exactly this length passes). */
export const FILE_TEXT_MAX_LENGTH = 5_242_880;

/** A fetched page's text is cut to this length. */
export const FETCHED_TEXT_MAX_LENGTH = 50_000;

/**
 * Whether a file's text is really binary: more than 1 % of its units are
 * control characters U+0000–U+0008 or U+000E–U+001F (tab, line feed,
 * vertical tab, form feed and carriage return are text), or more than 0.5 %
 * are U+FFFD, which lossy decoding leaves for bytes that were not UTF-8.
 * The empty text is text.
 */
export function looksBinary(text: string): boolean {
  const length = text.length;
  if (length === 0) return false;
  // Integer forms of count / length > 1 % and > 0.5 %.
  return (
    occursMoreThan(text, /[\u0000-\u0008\u000e-\u001f]/g, Math.floor(length / 100)) ||
    occursMoreThan(text, /\ufffd/g, Math.floor(length / 200))
  );
}

/** Whether `pattern` (global) matches more than `limit` times; stops counting there. */
function occursMoreThan(text: string, pattern: RegExp, limit: number): boolean {
  let count = 0;
  while (pattern.exec(text)) if (++count > limit) return true;
  return false;
}

/** Why a file's text cannot be stored, checked in this order; null when it can. */
export type FileTextProblem = 'binary' | 'tooLarge';

export function fileTextProblem(text: string): FileTextProblem | null {
  if (looksBinary(text)) return 'binary';
  if (text.length > FILE_TEXT_MAX_LENGTH) return 'tooLarge';
  return null;
}

/**
 * Whether a fetched page's Content-Type names text: a missing or empty value
 * passes (servers that send none are usually serving text); otherwise, in
 * lower case, it begins with "text/" or mentions XHTML, JSON or XML.
 */
export function isTextualContentType(value: string | null | undefined): boolean {
  if (!value) return true;
  const type = value.toLowerCase();
  return (
    type.startsWith('text/') ||
    type.includes('application/xhtml') ||
    type.includes('application/json') ||
    type.includes('application/xml')
  );
}

/** Tokens a document costs as context: four characters a token, at least one. */
export function estimateTokens(content: string): number {
  return Math.max(1, Math.ceil(content.length / 4));
}

// Text rules of the chat: the compression service's context tags, cuts that
// never split a character, and placeholders of translated texts.

// A line whose first non-blank characters (spaces and tabs) are one of the
// service's tags, upper case with its brackets, together with its line feed.
const TRELM_TAG_LINE = /^[ \t]*\[(?:CTX|FACTS|ROUTE|CACHE|MEMORY|RECALL)\].*(?:\n|$)/gm;

/**
 * `text` without the lines that carry the compression service's context
 * tags, runs of three or more line feeds made two, trimmed. A tag in lower
 * case, or later in a line, stays.
 */
export function stripTrelmTags(text: string): string {
  return text.replace(TRELM_TAG_LINE, '').replace(/\n{3,}/g, '\n\n').trim();
}

/** The first `n` characters (code points) of `text`, never half of a surrogate pair. */
export function firstCharacters(text: string, n: number): string {
  // n or fewer UTF-16 units are n or fewer characters.
  if (text.length <= n) return text;
  let end = 0;
  for (let count = 0; count < n && end < text.length; count++) {
    end += (text.codePointAt(end) ?? 0) > 0xffff ? 2 : 1;
  }
  return text.slice(0, end);
}

/**
 * `text` with every `placeholder` ("{seconds}", "${path}") replaced by
 * `value` as it is: no "$&"-style patterns, which a path or an error text
 * could hold.
 */
export function replacePlaceholder(text: string, placeholder: string, value: string): string {
  return text.split(placeholder).join(value);
}

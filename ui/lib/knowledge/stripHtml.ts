// The readable text of a fetched page, without an HTML parser: script and
// style elements dropped, tags turned into spaces, four entity references
// decoded, white space collapsed. The result is stored and shown as text.
//
// The time stays linear in the page's length whatever the page holds (an
// opening "<script" that is never closed, thousands of "<" without a ">"):
// every search goes forward from where the last one ended, and a search that
// fails ends its step, since no later start could succeed either. Results
// are built by concatenation, which the engine joins once, when next read.

/**
 * 1. Removes each script element, from "<script" to the nearest following
 *    "</script>" (ASCII letters in any case, across lines), then each style
 *    element the same way; an element that is never closed stays for step 2.
 * 2. Replaces each remaining tag ("<", one or more characters other than
 *    ">", ">") with one space.
 * 3. Decodes "&nbsp;" (to a space), "&lt;", "&gt;" and, last, "&amp;", so an
 *    ampersand that decoding produced never starts another reference
 *    ("&amp;lt;" stays "&lt;"). Nothing else is decoded.
 * 4. Turns every run of white space into one space and trims both ends.
 */
export function stripHtml(html: string): string {
  const withoutElements = removeElements(removeElements(html, SCRIPT), STYLE);
  return collapseWhiteSpace(replaceTagsAndDecode(withoutElements)).trim();
}

interface Element {
  // Without the u flag, i folds only ASCII letters: "ſ" never stands for s.
  open: RegExp;
  close: RegExp;
}
const SCRIPT: Element = { open: /<script/gi, close: /<\/script>/gi };
const STYLE: Element = { open: /<style/gi, close: /<\/style>/gi };

function removeElements(text: string, { open, close }: Element): string {
  let out = '';
  let from = 0;
  open.lastIndex = 0;
  for (let start = open.exec(text); start; start = open.exec(text)) {
    close.lastIndex = open.lastIndex;
    // Never closed: no later opening tag is closed either.
    if (!close.exec(text)) break;
    out += text.slice(from, start.index);
    from = close.lastIndex;
    open.lastIndex = from;
  }
  return from === 0 ? text : out + text.slice(from);
}

/**
 * Steps 2 and 3 in one pass, which gives what the two give one after the
 * other: a reference inside a tag goes with the tag, a tag's space never
 * completes a reference, and decoded characters are never looked at again,
 * so a decoded "<" starts no tag and the "&" of "&amp;" starts no reference.
 */
function replaceTagsAndDecode(text: string): string {
  let out = '';
  let from = 0;
  let lt = text.indexOf('<');
  let amp = text.indexOf('&');
  while (lt !== -1 || amp !== -1) {
    if (lt !== -1 && (amp === -1 || lt < amp)) {
      const gt = text.indexOf('>', lt + 1);
      // No ">" after this "<": no later "<" starts a tag either.
      if (gt === -1) {
        lt = -1;
        continue;
      }
      // "<>" is not a tag, and its ">" is text.
      if (gt > lt + 1) {
        out += text.slice(from, lt) + ' ';
        from = gt + 1;
        if (amp < from) amp = text.indexOf('&', from);
      }
      lt = text.indexOf('<', gt + 1);
    } else {
      const [name, decoded] = referenceAt(text, amp) ?? ['', ''];
      if (name) {
        out += text.slice(from, amp) + decoded;
        from = amp + name.length;
      }
      amp = text.indexOf('&', name ? from : amp + 1);
    }
  }
  return from === 0 ? text : out + text.slice(from);
}

/** The reference that starts at `at` with the character it stands for, if it is one of the four. */
function referenceAt(text: string, at: number): readonly [string, string] | undefined {
  if (text.startsWith('&nbsp;', at)) return ['&nbsp;', ' '];
  if (text.startsWith('&lt;', at)) return ['&lt;', '<'];
  if (text.startsWith('&gt;', at)) return ['&gt;', '>'];
  if (text.startsWith('&amp;', at)) return ['&amp;', '&'];
  return undefined;
}

/**
 * Every run of white space as one space: what replacing /\s+/g gives, but a
 * lone space, by far the most common run, is left in place instead of being
 * replaced by another, and each match starts with the rarer characters
 * (many times faster on a large page). The class is \s without the space.
 */
function collapseWhiteSpace(text: string): string {
  return text.replace(/[\t-\r\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]\s*| \s+/g, ' ');
}

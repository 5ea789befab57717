// The readable text of a fetched page, without an HTML parser: script and
// style elements dropped, tags turned into spaces, four entity references
// decoded, white space collapsed. The result is stored and shown as text.
//
// The time stays linear in the page's length whatever the page holds (an
// opening "<script" that is never closed, thousands of "<" without a ">"):
// every search goes forward from where the last one ended, and a search that
// fails ends its step, since no later start could succeed either.
//
// A 10 MiB page is costly to copy, so the text left after removing the
// elements is not built: it is read as ranges of the page, and only the
// result is built, by concatenation (the engine joins it once, when next
// read). Where something may run across the place where an element was
// taken out (a tag opened before a script and closed after it, "&l" before
// and "t;" after), the ranges are joined into one text and read again, so
// the result is always what the steps give one after the other.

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
  let text = html;
  const withoutScripts = withoutElements(text, [0, text.length], SCRIPT) ?? [0, text.length];
  let kept = withoutElements(text, withoutScripts, STYLE);
  if (!kept) {
    text = joined(text, withoutScripts);
    kept = withoutElements(text, [0, text.length], STYLE) ?? [0, text.length];
  }
  const readable = readableText(text, kept);
  if (readable !== null) return readable;
  const whole = joined(text, kept);
  return readableText(whole, [0, whole.length]) ?? '';
}

/**
 * Parts of a text, in order, as a flat list of [start, end) pairs: the text
 * they stand for is these slices joined. No part is empty, and every part
 * ends at the end of the text or just before a "<" (where an element began).
 */
type Ranges = number[];

interface Element {
  // Without the u flag, i folds only ASCII letters: "ſ" never stands for s.
  open: RegExp;
  close: RegExp;
  /** Either tag as it may begin in the text, for the check at a join. */
  either: RegExp;
}
const SCRIPT: Element = { open: /<script/gi, close: /<\/script>/gi, either: /<script|<\/script>/gi };
const STYLE: Element = { open: /<style/gi, close: /<\/style>/gi, either: /<style|<\/style>/gi };
/** The longest tag of `either`, less one: how far a match may reach on each side of a join. */
const JOIN_REACH = 8;

/**
 * The ranges of `text` left when each element (opening tag to the nearest
 * closing tag) is removed from the text the ranges stand for; null when an
 * element or either of its tags may run across a join, which only the
 * joined text answers.
 */
function withoutElements(text: string, ranges: Ranges, { open, close, either }: Element): Ranges | null {
  const out: Ranges = [];
  let opening: RegExpExecArray | null = null;
  let searching = true;
  for (let r = 0; r < ranges.length; r += 2) {
    const start = ranges[r]!;
    const end = ranges[r + 1]!;
    if (r > 0 && crossesJoin(text, ranges, r, either)) return null;
    let from = start;
    while (searching) {
      // A match found from an earlier range stands until passed: the search
      // never goes over the same text twice.
      if (!opening || opening.index < from) {
        open.lastIndex = from;
        opening = open.exec(text);
        if (!opening) searching = false;
      }
      if (!opening || opening.index >= end) break;
      close.lastIndex = opening.index + opening[0].length;
      const closing = close.exec(text);
      // Never closed: no later opening tag is closed either.
      if (!closing) {
        searching = false;
        break;
      }
      if (closing.index + closing[0].length > end) return null;
      if (opening.index > from) out.push(from, opening.index);
      from = closing.index + closing[0].length;
    }
    if (end > from) out.push(from, end);
  }
  return out;
}

/** Whether a match of `either` begins before the join at range `r` and ends after it. */
function crossesJoin(text: string, ranges: Ranges, r: number, either: RegExp): boolean {
  let before = '';
  for (let p = r - 2; p >= 0 && before.length < JOIN_REACH; p -= 2) {
    before = text.slice(Math.max(ranges[p]!, ranges[p + 1]! - (JOIN_REACH - before.length)), ranges[p + 1]!) + before;
  }
  if (!before.includes('<')) return false;
  let after = '';
  for (let p = r; p < ranges.length && after.length < JOIN_REACH; p += 2) {
    after += text.slice(ranges[p]!, Math.min(ranges[p + 1]!, ranges[p]! + (JOIN_REACH - after.length)));
  }
  const around = before + after;
  either.lastIndex = 0;
  for (let m = either.exec(around); m && m.index < before.length; m = either.exec(around)) {
    if (m.index + m[0].length > before.length) return true;
  }
  return false;
}

/** The text of the ranges joined. */
function joined(text: string, ranges: Ranges): string {
  if (ranges.length === 2 && ranges[0] === 0 && ranges[1] === text.length) return text;
  let out = '';
  for (let r = 0; r < ranges.length; r += 2) out += text.slice(ranges[r], ranges[r + 1]);
  return out;
}

const WHITE_SPACE = '\\t-\\r\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';
/**
 * The next character that steps 2 to 4 may change: a "<", a "&", white space
 * other than a space, or a space that is not alone or ends the text.
 */
const MAY_CHANGE = new RegExp(`[<&${WHITE_SPACE}]| (?=[ <&${WHITE_SPACE}]|$)`, 'g');
/**
 * The same once no tag is left (no ">" follows). A space before a "<" still
 * counts: at the end of a range, the "<" is where an element was removed.
 */
const MAY_CHANGE_WITHOUT_TAGS = new RegExp(`[&${WHITE_SPACE}]| (?=[ <&${WHITE_SPACE}]|$)`, 'g');
const LESS_THAN = 60;
const AMPERSAND = 38;
/** The four references with what each gives out ("&nbsp;" white space, joining its run). */
const REFERENCES = [
  ['&nbsp;', ''],
  ['&lt;', '<'],
  ['&gt;', '>'],
  ['&amp;', '&'],
] as const;

/** Whether `c` is white space to /\s/ and to trim. */
function isWhiteSpace(c: number): boolean {
  if (c === 32 || (c >= 9 && c <= 13)) return true;
  if (c < 0xa0) return false;
  return c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
}

/**
 * Steps 2 to 4 over the text the ranges stand for, in one pass, which gives
 * what the three give one after the other: a reference inside a tag goes
 * with the tag, a tag's space never completes a reference, decoded
 * characters are never looked at again (a decoded "<" starts no tag, the "&"
 * of "&amp;" starts no reference), and spaces from tags, "&nbsp;" and the
 * text itself make one run. Text that nothing changes is copied in slices.
 * Null when a tag or a reference may run across a join of two ranges.
 */
function readableText(text: string, ranges: Ranges): string | null {
  let out = '';
  /** Where the slice being copied began; -1 when none is. */
  let copying = -1;
  /** White space since the last character given out, written before the next one. */
  let space = false;
  let mayChange = MAY_CHANGE;
  const last = ranges.length - 2;
  for (let r = 0; r <= last; r += 2) {
    const end = ranges[r + 1]!;
    let i = ranges[r]!;
    while (i < end) {
      const c = text.charCodeAt(i);
      let skip = 0;
      let decoded = '';
      if (c === LESS_THAN) {
        if (mayChange === MAY_CHANGE) {
          const gt = text.indexOf('>', i + 1);
          // No ">" after this "<": no later "<" starts a tag either.
          if (gt === -1) mayChange = MAY_CHANGE_WITHOUT_TAGS;
          else if (gt >= end) return null;
          // "<>" is not a tag, and its ">" is text.
          else if (gt > i + 1) skip = gt + 1 - i;
        }
      } else if (c === AMPERSAND) {
        const reference = REFERENCES.find(([name]) => text.startsWith(name, i));
        if (reference) [skip, decoded] = [reference[0].length, reference[1]];
        else if (r < last && REFERENCES.some(([name]) => end - i < name.length && name.startsWith(text.slice(i, end)))) return null;
      } else if (isWhiteSpace(c)) {
        skip = 1;
      }
      if (skip === 0) {
        if (copying < 0) {
          if (space && out) out += ' ';
          space = false;
          copying = i;
        }
        mayChange.lastIndex = i + 1;
        i = mayChange.test(text) ? Math.min(mayChange.lastIndex - 1, end) : end;
        continue;
      }
      if (copying >= 0) out += text.slice(copying, i);
      copying = -1;
      if (decoded) {
        if (space && out) out += ' ';
        space = false;
        out += decoded;
      } else {
        space = true;
      }
      i += skip;
    }
    if (copying >= 0) out += text.slice(copying, end);
    copying = -1;
  }
  return out;
}

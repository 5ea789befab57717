// The readable text of a fetched page, without an HTML parser: script and
// style elements dropped, tags turned into spaces, four entity references
// decoded, white space collapsed. The result is stored and shown as text.
//
// Every step is one forward scan, so the time stays linear in the page's
// length whatever the page holds (an opening "<script" that is never closed,
// thousands of "<" without a ">").

/**
 * 1. Removes each script element, from "<script" to the nearest following
 *    "</script>" (ASCII letters in any case, across lines), then each style
 *    element the same way; an element that is never closed stays for step 2.
 * 2. Replaces each remaining tag ("<", one or more characters other than
 *    ">", ">") with one space.
 * 3. Decodes "&nbsp;" (to a space), "&lt;", "&gt;" and, last, "&amp;", one
 *    pass each, so an ampersand that decoding produced never starts another
 *    reference ("&amp;lt;" stays "&lt;"). Nothing else is decoded.
 * 4. Turns every run of white space into one space and trims both ends.
 */
export function stripHtml(html: string): string {
  const withoutElements = removeElements(removeElements(html, 'script'), 'style');
  const decoded = replaceTags(withoutElements)
    .replaceAll('&nbsp;', ' ')
    .replaceAll('&lt;', '<')
    .replaceAll('&gt;', '>')
    .replaceAll('&amp;', '&');
  return decoded.replace(/\s+/g, ' ').trim();
}

function removeElements(text: string, name: 'script' | 'style'): string {
  // Without the u flag, i matches only the ASCII case pairs of these letters.
  const open = new RegExp(`<${name}`, 'gi');
  const close = new RegExp(`</${name}>`, 'gi');
  const kept: string[] = [];
  let from = 0;
  for (let start = open.exec(text); start; start = open.exec(text)) {
    close.lastIndex = start.index + name.length + 1;
    const end = close.exec(text);
    // No closing tag after this opening: none after any later one either.
    if (!end) break;
    kept.push(text.slice(from, start.index));
    from = end.index + end[0].length;
    open.lastIndex = from;
  }
  if (from === 0) return text;
  kept.push(text.slice(from));
  return kept.join('');
}

function replaceTags(text: string): string {
  const kept: string[] = [];
  let from = 0;
  let lt = text.indexOf('<');
  while (lt !== -1) {
    const gt = text.indexOf('>', lt + 1);
    // No ">" after this "<": no later "<" starts a tag either.
    if (gt === -1) break;
    if (gt === lt + 1) {
      // "<>" is not a tag; its ">" is plain text.
      lt = text.indexOf('<', gt);
      continue;
    }
    kept.push(text.slice(from, lt), ' ');
    from = gt + 1;
    lt = text.indexOf('<', from);
  }
  if (from === 0) return text;
  kept.push(text.slice(from));
  return kept.join('');
}

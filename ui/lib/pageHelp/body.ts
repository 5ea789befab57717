// Splits a help body into the blocks the drawer and the manual lay out.

export type HelpTextBlock =
  | { readonly kind: 'paragraph'; readonly lines: readonly string[] }
  | { readonly kind: 'list'; readonly items: readonly string[] };

const BULLET = '• ';

/**
 * The blocks of `body`, in order. A line that begins with "• " after leading
 * white space is a list item whose text is the trimmed line without the
 * bullet and its space; consecutive items form one list. Every other line,
 * blank ones included, joins the current paragraph untrimmed, so a paragraph
 * shows its lines with their line breaks.
 */
export function splitHelpBody(body: string): HelpTextBlock[] {
  const blocks: { kind: 'paragraph' | 'list'; entries: string[] }[] = [];
  for (const line of body.split('\n')) {
    const trimmed = line.trim();
    const isItem = line.trimStart().startsWith(BULLET);
    const kind = isItem ? 'list' : 'paragraph';
    const text = isItem ? trimmed.slice(BULLET.length) : line;
    const current = blocks.at(-1);
    if (current?.kind === kind) current.entries.push(text);
    else blocks.push({ kind, entries: [text] });
  }
  return blocks.map((b) => (b.kind === 'list' ? { kind: 'list', items: b.entries } : { kind: 'paragraph', lines: b.entries }));
}

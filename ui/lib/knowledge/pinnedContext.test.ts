// The pinned context, to the character, with the digit grouping of both
// languages the program ships.
import { describe, expect, it } from 'vitest';
import { buildPinnedContext, type PinnableDocument } from './pinnedContext';

const SEP = '\n\n---\n\n';
const pin = (filename: string, content: string, pinned = true): PinnableDocument => ({ filename, content, pinned });
const fill = (n: number) => 'a'.repeat(n);

// Numbers in the notes, written with en-US grouping and turned into nb-NO's.
const LOCALES = [
  { locale: 'en-US', n: (s: string) => s },
  { locale: 'nb-NO', n: (s: string) => s.replaceAll(',', '\u00a0') },
];

const didNotFit = (count: number, n: (s: string) => string) =>
  `[Pinned knowledge truncated — ${count} more document(s) did not fit within the ${n('200,000')}-character pinned-context limit.]`;
const cutNote = (kept: string) => `\n[…truncated at ${kept} characters]`;
const omitted = (count: number) => `[Pinned knowledge truncated — remaining ${count} document(s) omitted entirely.]`;

describe.each(LOCALES)('buildPinnedContext in $locale', ({ locale, n }) => {
  it('is empty when nothing is pinned', () => {
    expect(buildPinnedContext([], locale)).toBe('');
    expect(buildPinnedContext([pin('a.md', 'x', false)], locale)).toBe('');
  });

  it('joins the pinned documents in list order, skipping unpinned ones', () => {
    const docs = [pin('a.md', 'x'), pin('skip.md', 'z', false), pin('b.md', 'y')];
    expect(buildPinnedContext(docs, locale)).toBe('[a.md]\nx\n\n---\n\n[b.md]\ny');
  });

  it('keeps a document that fills the budget exactly, whole and without notes', () => {
    const content = fill(200_000 - '[big.txt]\n'.length);
    expect(buildPinnedContext([pin('big.txt', content)], locale)).toBe(`[big.txt]\n${content}`);
  });

  it('cuts a single large document, keeping the reserve, and notes that nothing else was left out', () => {
    const out = buildPinnedContext([pin('big.txt', fill(300_000))], locale);
    expect(out).toBe(`[big.txt]\n${fill(199_950)}${cutNote(n('199,950'))}${SEP}${omitted(0)}`);
  });

  it('cuts before, never inside, a surrogate pair and names the count kept', () => {
    const content = `${fill(199_949)}\u{1F600}${fill(1000)}`;
    const out = buildPinnedContext([pin('big.txt', content), pin('next.md', 'n')], locale);
    expect(out).toBe(`[big.txt]\n${fill(199_949)}${cutNote(n('199,949'))}${SEP}${omitted(1)}`);
  });

  it('does not start a document when the first one leaves no room, and counts every one left out', () => {
    const first = pin('first.md', fill(199_990 - '[first.md]\n'.length));
    const out = buildPinnedContext([first, pin('second.md', 'b'), pin('third.md', 'c')], locale);
    expect(out).toBe(`[first.md]\n${first.content}${SEP}${didNotFit(2, n)}`);
  });

  // The second document's room (budget − first part − separator) passes its
  // header's length by `over` characters.
  it.each([
    { over: 20, expected: () => didNotFit(1, n) },
    { over: 21, expected: (h: string) => `${h}${cutNote('0')}${SEP}${omitted(0)}` },
    { over: 40, expected: (h: string) => `${h}${cutNote('0')}${SEP}${omitted(0)}` },
    { over: 41, expected: (h: string) => `${h}b${cutNote('1')}${SEP}${omitted(0)}` },
  ])('with room over the header by $over', ({ over, expected }) => {
    const header = '[second.md]\n';
    const firstLength = 200_000 - SEP.length - header.length - over;
    const first = pin('first.md', fill(firstLength - '[first.md]\n'.length));
    const out = buildPinnedContext([first, pin('second.md', 'b'.repeat(100))], locale);
    expect(out).toBe(`[first.md]\n${first.content}${SEP}${expected(header)}`);
  });
});

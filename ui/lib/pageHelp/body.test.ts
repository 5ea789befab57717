// How a help body divides into paragraphs and lists.
import { describe, expect, it } from 'vitest';
import { splitHelpBody } from './body';

describe('splitHelpBody', () => {
  it('makes a paragraph, a two-item list and a paragraph of a four-line body', () => {
    expect(splitHelpBody('First sentence.\n• one\n• two\nLast sentence.')).toEqual([
      { kind: 'paragraph', lines: ['First sentence.'] },
      { kind: 'list', items: ['one', 'two'] },
      { kind: 'paragraph', lines: ['Last sentence.'] },
    ]);
  });

  it.each([
    ['an indented bullet is an item whose text starts after the bullet', '  • indented  ', [{ kind: 'list', items: ['indented'] }]],
    ['a bullet without its space is text', '•tight', [{ kind: 'paragraph', lines: ['•tight'] }]],
    ['a bullet inside a line is text', 'a • b', [{ kind: 'paragraph', lines: ['a • b'] }]],
    ['paragraph lines stay untrimmed, blank ones included', 'a\n\n  b', [{ kind: 'paragraph', lines: ['a', '', '  b'] }]],
    ['a blank line between items ends the list', '• a\n\n• b', [
      { kind: 'list', items: ['a'] },
      { kind: 'paragraph', lines: [''] },
      { kind: 'list', items: ['b'] },
    ]],
    ['an empty body is one empty paragraph', '', [{ kind: 'paragraph', lines: [''] }]],
  ])('%s', (_rule, body, blocks) => {
    expect(splitHelpBody(body)).toEqual(blocks);
  });
});

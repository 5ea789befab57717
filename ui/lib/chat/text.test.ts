import { describe, expect, it } from 'vitest';
import { firstCharacters, replacePlaceholder, stripTrelmTags } from './text';

describe('stripTrelmTags', () => {
  it.each([
    ['tag lines before the answer', '[CTX] turn 4 of 9\n  \t[RECALL] budget, Oslo\nThe answer.', 'The answer.'],
    ['every tag word', '[FACTS] a\n[ROUTE] b\n[CACHE] c\n[MEMORY] d\nKept', 'Kept'],
    ['a tag on the last line, without a line feed', 'Answer\n[CTX] end', 'Answer'],
    ['a tag in lower case stays', '[ctx] not a tag\nAnswer', '[ctx] not a tag\nAnswer'],
    ['a tag later in the line stays', 'See [CTX] here\nAnswer', 'See [CTX] here\nAnswer'],
    ['an unknown tag word stays', '[NOTE] keep me', '[NOTE] keep me'],
    ['a tag indented by other white space stays', '\u00a0[CTX] x', '[CTX] x'],
    ['five line feeds become two', 'one\n\n\n\n\ntwo', 'one\n\ntwo'],
    ['two line feeds stay', 'one\n\ntwo', 'one\n\ntwo'],
    ['a removed line leaves no gap of three', 'one\n\n[CTX] x\n\ntwo', 'one\n\ntwo'],
    ['white space around is trimmed', '  \n answer \n ', 'answer'],
  ])('%s', (_what, text, expected) => {
    expect(stripTrelmTags(text)).toBe(expected);
  });
});

describe('firstCharacters', () => {
  it.each([
    ['shorter text', 'abc', 5, 'abc'],
    ['a cut', 'abcdef', 4, 'abcd'],
    ['characters outside the basic plane count once', '😀😀😀', 2, '😀😀'],
    ['a pair is never split', 'a😀b', 2, 'a😀'],
  ])('%s', (_what, text, n, expected) => {
    expect(firstCharacters(text, n)).toBe(expected);
  });
});

describe('replacePlaceholder', () => {
  it('inserts the value as it is, even with replacement patterns in it', () => {
    expect(replacePlaceholder('Saved to ${path}', '${path}', 'C:\\$&\\$1.md')).toBe('Saved to C:\\$&\\$1.md');
    expect(replacePlaceholder('Try again in {seconds}s.', '{seconds}', '13')).toBe('Try again in 13s.');
  });
});

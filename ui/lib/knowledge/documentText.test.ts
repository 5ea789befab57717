// What counts as text, the length limits, the cut and the token estimate.
import { describe, expect, it } from 'vitest';
import {
  estimateTokens,
  FETCHED_TEXT_MAX_LENGTH,
  fileTextProblem,
  isTextualContentType,
  looksBinary,
} from './documentText';
import { truncateUtf16 } from './textCut';

// `count` copies of `odd` spread through `length` characters of prose.
function sprinkled(length: number, odd: string, count: number): string {
  const chars = Array.from({ length }, (_, i) => 'abcdefghij'[i % 10]!);
  for (let k = 0; k < count; k++) chars[Math.floor((k * length) / count)] = odd;
  return chars.join('');
}

describe('looksBinary', () => {
  it.each([
    { name: 'the empty text', text: '', binary: false },
    { name: 'plain prose', text: 'Hello, world.\n', binary: false },
    { name: '2 % NUL', text: sprinkled(1000, '\0', 20), binary: true },
    { name: 'exactly 1 % NUL', text: sprinkled(1000, '\0', 10), binary: false },
    { name: 'just over 1 % of U+0008', text: sprinkled(1000, '\b', 11), binary: true },
    { name: '2 % of U+000E', text: sprinkled(1000, '\u000e', 20), binary: true },
    { name: '2 % of U+001F', text: sprinkled(1000, '\u001f', 20), binary: true },
    { name: 'half tabs and carriage returns', text: '\t\r'.repeat(250) + 'a'.repeat(500), binary: false },
    { name: 'line feeds, vertical tabs and form feeds', text: '\n\u000b\u000c'.repeat(300) + 'a', binary: false },
    { name: 'DEL, which is not counted', text: sprinkled(1000, '\u007f', 500), binary: false },
    { name: 'exactly 0.5 % U+FFFD', text: sprinkled(1000, '\ufffd', 5), binary: false },
    { name: 'just over 0.5 % U+FFFD', text: sprinkled(1000, '\ufffd', 6), binary: true },
  ])('$name: $binary', ({ text, binary }) => {
    expect(looksBinary(text)).toBe(binary);
  });
});

describe('fileTextProblem', () => {
  it.each([
    { name: 'exactly 5,242,880 characters', text: 'a'.repeat(5_242_880), problem: null },
    { name: 'one character more', text: 'a'.repeat(5_242_881), problem: 'tooLarge' },
    { name: 'binary and too long: binary first', text: '\0'.repeat(5_242_881), problem: 'binary' },
    { name: 'a text with 2 % NUL', text: sprinkled(1000, '\0', 20), problem: 'binary' },
  ])('$name: $problem', ({ text, problem }) => {
    expect(fileTextProblem(text)).toBe(problem);
  });
});

describe('isTextualContentType', () => {
  it.each([
    [undefined, true],
    [null, true],
    ['', true],
    ['text/html; charset=utf-8', true],
    ['TEXT/PLAIN', true],
    ['application/xhtml+xml', true],
    ['application/json; charset=utf-8', true],
    ['Application/XML', true],
    ['application/ld+json', false],
    ['image/png', false],
    ['video/mp4', false],
    ['application/pdf', false],
    ['application/octet-stream', false],
  ])('%j: %s', (value, textual) => {
    expect(isTextualContentType(value)).toBe(textual);
  });
});

describe('estimateTokens', () => {
  it.each([
    ['', 1],
    ['abc', 1],
    ['abcd', 1],
    ['abcde', 2],
    ['a'.repeat(400_001), 100_001],
  ])('%#: %s tokens', (content, tokens) => {
    expect(estimateTokens(content)).toBe(tokens);
  });
});

describe('truncateUtf16', () => {
  const pair = '\u{1F600}';
  it.each([
    { name: 'shorter than the limit', text: 'abc', max: 5, kept: 'abc' },
    { name: 'a cut between pairs', text: `a${pair}${pair}`, max: 3, kept: `a${pair}` },
    { name: 'a cut inside a pair backs off one unit', text: `a${pair}b`, max: 2, kept: 'a' },
    { name: 'a negative limit', text: 'abc', max: -2, kept: '' },
    {
      name: 'a fetched page with a high surrogate at unit 50,000',
      text: `${'a'.repeat(FETCHED_TEXT_MAX_LENGTH - 1)}${pair}${'b'.repeat(20_000)}`,
      max: FETCHED_TEXT_MAX_LENGTH,
      kept: 'a'.repeat(FETCHED_TEXT_MAX_LENGTH - 1),
    },
  ])('$name', ({ text, max, kept }) => {
    expect(truncateUtf16(text, max)).toBe(kept);
  });
});

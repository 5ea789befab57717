import { describe, expect, it } from 'vitest';
import { quickChatTitle } from './quickQuestion';

describe('the quick conversation title', () => {
  it.each([
    ['a'.repeat(40), '⚡ ' + 'a'.repeat(40)],
    ['a'.repeat(41), '⚡ ' + 'a'.repeat(40) + '…'],
    ['What is 2+2?', '⚡ What is 2+2?'],
    ['ø'.repeat(39) + '😀😀', '⚡ ' + 'ø'.repeat(39) + '😀…'],
  ])('%j is titled %j', (question, title) => {
    expect(quickChatTitle(question)).toBe(title);
  });
});

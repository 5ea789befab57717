import { describe, expect, it } from 'vitest';
import { chunkText, TYPEWRITER_CATCH_UP_TICKS, TypewriterClock, typewriterStep, typewriterSteps } from './stream';

describe('chunkText', () => {
  it.each([
    ['the OpenAI form', '{"choices":[{"delta":{"content":"Hei"}}]}', 'Hei'],
    ['the Anthropic delta form', '{"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}}', 'Hi'],
    ['the Anthropic block form', '{"type":"content_block_start","content_block":{"type":"text","text":"Yo"}}', 'Yo'],
    ['an empty OpenAI content falls to delta.text', '{"choices":[{"delta":{"content":""}}],"delta":{"text":"b"}}', 'b'],
    ['a role-only OpenAI chunk', '{"choices":[{"delta":{"role":"assistant"}}]}', ''],
    ['a non-text content', '{"choices":[{"delta":{"content":42}}]}', ''],
    ['no choices', '{"choices":[]}', ''],
    ['not JSON', '[DONE]', ''],
    ['a JSON value that is not an object', '"text"', ''],
  ])('%s', (_what, payload, expected) => {
    expect(chunkText(payload)).toBe(expected);
  });
});

describe('typewriterStep', () => {
  const ticks = (pending: string): number[] => {
    const sizes: number[] = [];
    while (pending !== '') {
      const step = typewriterStep(pending);
      sizes.push(step.shown.length);
      expect(step.shown + step.rest).toBe(pending);
      pending = step.rest;
    }
    return sizes;
  };

  it.each([
    ['a backlog of 300 gives 10 first', 'x'.repeat(300), 10],
    ['a backlog of 61 gives 3', 'x'.repeat(61), 3],
    ['a backlog of 60 gives 2', 'x'.repeat(60), 2],
    ['a backlog of 1 gives 1', 'x', 1],
  ])('%s', (_what, pending, first) => {
    expect(typewriterStep(pending).shown.length).toBe(first);
  });

  it('shows 3 characters in two ticks, 2 then 1', () => {
    expect(ticks('abc')).toEqual([2, 1]);
  });

  it('never splits a surrogate pair between ticks', () => {
    expect(typewriterStep('a😀bc')).toEqual({ shown: 'a😀', rest: 'bc' });
  });
});

describe('a late typewriter', () => {
  it('shows the ticks it missed in one piece, each on what the one before left', () => {
    const once = typewriterStep('x'.repeat(300));
    const twice = typewriterStep(once.rest);
    expect(typewriterSteps('x'.repeat(300), 2)).toEqual({ shown: once.shown + twice.shown, rest: twice.rest });
    expect(typewriterSteps('abc', 5)).toEqual({ shown: 'abc', rest: '' });
  });

  it.each([
    ['on time', [16, 16, 16], [1, 1, 1]],
    ['every 30 ms: fractions carry over', [30, 30, 30, 30], [1, 2, 2, 2]],
    ['early: still one tick, nothing owed after', [8, 16], [1, 1]],
    ['after a long stall: at most the catch-up limit', [1000, 16], [TYPEWRITER_CATCH_UP_TICKS, 1]],
  ])('a timer %s makes up for what is due', (_case, gaps, due) => {
    let now = 0;
    const clock = new TypewriterClock(() => now);
    clock.restart();
    expect(
      gaps.map((gap) => {
        now += gap;
        return clock.due();
      }),
    ).toEqual(due);
  });
});

import { describe, expect, it } from 'vitest';
import type { Conversation, Message } from '../chatTypes';
import {
  AUTO_TITLE_CLOSING,
  AUTO_TITLE_PROMPT,
  cleanGeneratedTitle,
  isAutoTitleDue,
  titleRequestMessages,
} from './autoTitle';

const conversation = (autoTitled?: boolean): Conversation => ({
  id: 'c1',
  title: 'Plan the Oslo move',
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-01-01T00:00:00.000Z',
  ...(autoTitled === undefined ? {} : { autoTitled }),
});

/** n turns of the conversation, plus a user message of another one. */
const turns = (n: number): Pick<Message, 'convId' | 'role' | 'content'>[] => [
  { convId: 'other', role: 'user', content: 'elsewhere' },
  ...Array.from({ length: n }, (_, i) => [
    { convId: 'c1', role: 'user' as const, content: `question ${i + 1}` },
    { convId: 'c1', role: 'assistant' as const, content: `answer ${i + 1}` },
  ]).flat(),
];

describe('isAutoTitleDue', () => {
  it.each([
    ['the fifth user message', undefined, 5, true],
    ['the fourth', undefined, 4, false],
    ['the sixth', true, 6, false],
    ['the fifth, marked automatic', true, 5, true],
    ['the fifth of a conversation the user named', false, 5, false],
  ])('%s', (_what, autoTitled, n, expected) => {
    expect(isAutoTitleDue(conversation(autoTitled), turns(n))).toBe(expected);
  });
});

describe('titleRequestMessages', () => {
  it('sends the prompt, the last four messages cut to 400 characters, and the closing request', () => {
    const history = turns(5).filter((m) => m.convId === 'c1');
    history[7] = { ...history[7]!, content: 'x'.repeat(450) };
    expect(titleRequestMessages(history)).toEqual([
      { role: 'system', content: AUTO_TITLE_PROMPT },
      { role: 'user', content: 'question 4' },
      { role: 'assistant', content: 'x'.repeat(400) },
      { role: 'user', content: 'question 5' },
      { role: 'assistant', content: 'answer 5' },
      { role: 'user', content: AUTO_TITLE_CLOSING },
    ]);
  });

  it('has a prompt of eight lines', () => {
    const lines = AUTO_TITLE_PROMPT.split('\n');
    expect(lines).toHaveLength(8);
    expect(lines[1]).toBe('');
    expect(lines[6]).toBe('- Capture the actual topic, not generic words like "Chat" or "Question"');
  });
});

describe('cleanGeneratedTitle', () => {
  it.each<[string, string, string | null]>([
    ['a plain title', 'Oslo office move', 'Oslo office move'],
    ['a quoted title after "Title:" with a full stop', 'Title: "Planning the Oslo office move".', 'Planning the Oslo office move'],
    ['"title:" in any case inside quotes', "'TITLE:   Budsjett for 2026!'", 'Budsjett for 2026'],
    ['backticks and question marks', '`Why the sky is blue??`', 'Why the sky is blue'],
    ['ten words cut to eight', 'one two three four five six seven eight nine ten', 'one two three four five six seven eight'],
    ['70 characters without spaces cut to 60', 'a'.repeat(70), 'a'.repeat(60)],
    ['inner spacing kept at eight words or fewer', 'Oslo  office move', 'Oslo  office move'],
    ['one character rejected', 'A', null],
    ['only punctuation rejected', '"...?"', null],
    ['an empty answer rejected', '', null],
  ])('%s', (_what, answer, expected) => {
    expect(cleanGeneratedTitle(answer)).toBe(expected);
  });
});

// @vitest-environment happy-dom
// The message list's scroll rule, with the list's geometry set as a laid-out
// list would report it: a new message glides to the end, text growing in
// place follows only within 120 px of the bottom, an opened conversation
// (shorter or longer than the one before) jumps to its end, and a frame
// still pending is replaced by the next one.
import { act, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Message } from '../../lib/chatTypes';
import { chatDefaults, useChatStore } from '../../store/chatStore';
import { renderAt, resetSettings } from '../../test/view';
import { MessageList } from './MessageList';

const message = (i: number, content = `Message ${i}`): Message => ({
  id: `m${i}`,
  convId: 'c1',
  role: i % 2 ? 'assistant' : 'user',
  content,
  ts: new Date(Date.UTC(2026, 0, 1, 10, i)).toISOString(),
});
const conversation = (n: number) => Array.from({ length: n }, (_, i) => message(i));

/** Renders the list over `messages`, laid out 1,000 px high in a 400 px view scrolled `fromBottom` px above its end. */
function renderList(messages: Message[], fromBottom: number) {
  useChatStore.setState({ messages });
  renderAt('/chat', <MessageList />);
  const list = screen.getByTestId('message-list');
  Object.defineProperty(list, 'scrollHeight', { configurable: true, get: () => 1000 });
  Object.defineProperty(list, 'clientHeight', { configurable: true, get: () => 400 });
  list.scrollTop = 600 - fromBottom;
  Object.defineProperty(list, 'scrollTop', { configurable: true, get: () => 600 - fromBottom, set: () => undefined });
}

let scrolls: { target: Element; options: unknown }[];
beforeEach(() => {
  resetSettings({ language: 'en' });
  useChatStore.setState(chatDefaults());
  scrolls = [];
  vi.spyOn(Element.prototype, 'scrollIntoView').mockImplementation(function (this: Element, options?: unknown) {
    scrolls.push({ target: this, options });
  });
});
afterEach(() => vi.restoreAllMocks());

/** Renders each change in turn (before any frame runs), lets the frames run; the scrolls made. */
async function scrollsAfter(...changes: (() => void)[]) {
  await waitFor(() => expect(screen.getByTestId('message-list-end')).toBeInTheDocument());
  // The first render's own scroll (the list grew from nothing) is not the case under test.
  await new Promise((resolve) => requestAnimationFrame(resolve));
  scrolls = [];
  for (const change of changes) act(change);
  await new Promise((resolve) => requestAnimationFrame(resolve));
  await new Promise((resolve) => requestAnimationFrame(resolve));
  return scrolls.map((s) => [(s.target as HTMLElement).dataset.testid, (s.options as { behavior: string }).behavior]);
}

describe('the list follows the conversation', () => {
  it.each([
    ['a new message, scrolled far up', 500, (m: Message[]) => [...m, message(m.length)], [['message-list-end', 'smooth']]],
    ['text growing, 100 px from the bottom', 100, (m: Message[]) => [...m.slice(0, -1), { ...m.at(-1)!, content: 'Message grown' }], [['message-list-end', 'instant']]],
    ['text growing, 200 px from the bottom', 200, (m: Message[]) => [...m.slice(0, -1), { ...m.at(-1)!, content: 'Message grown' }], []],
    ['another conversation opened, scrolled up', 500, () => conversation(8).map((m) => ({ ...m, id: `other-${m.id}` })), [['message-list-end', 'instant']]],
    ['a shorter conversation opened, scrolled up', 500, () => conversation(2).map((m) => ({ ...m, id: `other-${m.id}`, convId: 'c2' })), [['message-list-end', 'instant']]],
    ['a conversation of one message more opened: a jump, not a glide', 500, () => conversation(5).map((m) => ({ ...m, id: `other-${m.id}`, convId: 'c2' })), [['message-list-end', 'instant']]],
  ] as const)('%s', async (_case, fromBottom, next, expected) => {
    const start = conversation(4);
    renderList(start, fromBottom);
    expect(await scrollsAfter(() => useChatStore.setState({ messages: next(start) }))).toEqual(expected);
  });

  it('a change while a scroll is pending replaces it: one scroll, the later change\'s', async () => {
    const start = conversation(4);
    renderList(start, 50);
    const grown = [...start.slice(0, -1), { ...start.at(-1)!, content: 'Message grown' }];
    const added = [...grown, message(4)];
    expect(
      await scrollsAfter(
        () => useChatStore.setState({ messages: added }),
        () => useChatStore.setState({ messages: [...added.slice(0, -1), { ...added.at(-1)!, content: 'Message 4 grown' }] }),
      ),
    ).toEqual([['message-list-end', 'instant']]);
  });
});

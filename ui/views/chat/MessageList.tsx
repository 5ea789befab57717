// The open conversation's messages in order, following new text while the
// user is at (or near) the bottom: a user who scrolled up to read is not
// pulled down by a streaming reply, but is when a new message arrives.
// A long conversation renders only the bubbles in and near view.
import { useVirtualizer, type Virtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useLayoutEffect, useRef, type KeyboardEvent } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import type { Message } from '../../lib/chatTypes';
import { useChatStore } from '../../store/chatStore';
import { MessageBubble } from './MessageBubble';

/** The list follows growing text only while its bottom edge is closer than this. */
export const AUTO_SCROLL_THRESHOLD_PX = 120;
/**
 * From this many messages on, only the bubbles in and near view are in the
 * page (thousands of bubbles take seconds to lay out); shorter
 * conversations render every bubble.
 */
export const WINDOWED_FROM_MESSAGES = 100;
/** A bubble's height before it is measured: a line or two and the details toggle. */
const ESTIMATED_BUBBLE_PX = 96;
/** Bubbles rendered beyond each edge of the view. */
const OVERSCAN = 8;
/** Page Up and Page Down move by this part of the view, keeping a line or two of the last page in sight. */
const PAGE_FRACTION = 0.875;

/** Keys typed into a text field are the field's own. */
function isTextEntry(target: EventTarget): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.tagName === 'SELECT');
}

export function MessageList() {
  const { t } = useTranslation();
  const messages = useChatStore((s) => s.messages);
  // An open conversation without messages (a new one) invites the first
  // message; only with none open does the list point at the sidebar.
  const conversationOpen = useChatStore((s) => s.activeConversationId !== null);
  const listRef = useRef<HTMLDivElement>(null);
  const endRef = useRef<HTMLDivElement>(null);
  const previousCount = useRef(0);
  const previousConversation = useRef<string | undefined>(undefined);
  const frame = useRef<number | null>(null);
  const windowed = messages.length >= WINDOWED_FROM_MESSAGES;
  // The key function keeps its identity while the open conversation streams:
  // a new one makes the virtualizer lay out every bubble again (5,000 at
  // each typing tick of a long conversation) instead of shifting the ones
  // after the bubble that grew. A conversation opened gets a new one.
  const messagesNow = useRef(messages);
  messagesNow.current = messages;
  const firstId = messages[0]?.id;
  const getItemKey = useCallback((index: number) => messagesNow.current[index]?.id ?? `${firstId}:${index}`, [firstId]);
  const virtualizer = useVirtualizer({
    count: messages.length,
    getScrollElement: () => listRef.current,
    estimateSize: () => ESTIMATED_BUBBLE_PX,
    getItemKey,
    overscan: OVERSCAN,
    enabled: windowed,
  });

  useLayoutEffect(() => {
    const list = listRef.current;
    const added = messages.length - previousCount.current;
    previousCount.current = messages.length;
    // Another conversation opened lands at its end even when it is shorter
    // than the one before, which the user may have scrolled up in.
    const conversation = messages[0]?.convId;
    const switched = conversation !== undefined && previousConversation.current !== undefined && conversation !== previousConversation.current;
    previousConversation.current = conversation ?? previousConversation.current;
    if (!list) return;
    const nearBottom = list.scrollHeight - list.scrollTop - list.clientHeight < AUTO_SCROLL_THRESHOLD_PX;
    if (added <= 0 && !nearBottom && !switched) return;
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      // A message added glides into view; a conversation opened (many at
      // once) or text growing in place jumps, so a long one lands at its end at once.
      const behavior = added === 1 && !switched ? 'smooth' : 'instant';
      // Windowed, the end moves as the last bubbles are measured: the
      // virtualizer scrolls until it holds.
      if (windowed) virtualizer.scrollToEnd({ behavior });
      else endRef.current?.scrollIntoView({ behavior, block: 'end' });
    });
    // The rule reads the list when the messages change, and only then.
  }, [messages]);

  // Windowed, the browser's own scrolling keys glide, and the virtualizer
  // stops each glide when it corrects the offset for a bubble measured on
  // the way (a key press moved the list a fraction of a page, Home a few
  // screens): the list takes the four page keys itself, each as one jump.
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const list = listRef.current;
    if (!windowed || !list || e.altKey || e.ctrlKey || e.metaKey || isTextEntry(e.target)) return;
    const page = list.clientHeight * PAGE_FRACTION;
    if (e.key === 'Home') virtualizer.scrollToIndex(0, { align: 'start' });
    else if (e.key === 'End') virtualizer.scrollToEnd();
    // From where the list is now: presses quicker than its scroll events each move a page.
    else if (e.key === 'PageUp') list.scrollTop -= page;
    else if (e.key === 'PageDown') list.scrollTop += page;
    else return;
    e.preventDefault();
  };

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  // Contained: the list's size comes from the column, never from its content,
  // so text growing inside lays out and repaints the list alone, not the
  // window (a streaming reply changes it every typing tick). Focusable, so
  // a click in it or Tab gives the scrolling keys (Page Up and Down, Home,
  // End, the arrows) to it rather than to the page, which does not scroll.
  return (
    <div
      ref={listRef}
      tabIndex={0}
      onKeyDown={onKeyDown}
      data-testid="message-list"
      className="min-h-0 flex-1 overflow-y-auto px-6 py-4 outline-none [contain:strict] focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-orva-accent"
    >
      {/* Block layout, not flex: a change of the last bubble lays out that bubble alone. */}
      <div className="mx-auto max-w-4xl space-y-3">
        {messages.length === 0 && (
          <p data-testid="chat-empty" className="mt-24 text-center text-sm text-orva-light-muted dark:text-orva-dark-muted">
            {t(conversationOpen ? 'chat.emptyConversation' : 'chat.noConversation')}
          </p>
        )}
        {windowed ? <WindowedBubbles messages={messages} virtualizer={virtualizer} /> : messages.map((m) => <MessageBubble key={m.id} message={m} />)}
        <div ref={endRef} data-testid="message-list-end" />
      </div>
    </div>
  );
}

function WindowedBubbles({ messages, virtualizer }: { messages: readonly Message[]; virtualizer: Virtualizer<HTMLDivElement, Element> }) {
  return (
    <div className="relative" style={{ height: virtualizer.getTotalSize() }} data-testid="message-window">
      {virtualizer.getVirtualItems().map((item) => {
        const message = messages[item.index];
        if (message === undefined) return null;
        return (
          // Above its neighbours while its details are open, so a popover is not covered by the next bubble.
          <div
            key={item.key}
            data-index={item.index}
            ref={virtualizer.measureElement}
            className="absolute left-0 top-0 w-full pb-3 has-[[aria-expanded=true]]:z-10"
            style={{ transform: `translateY(${item.start}px)` }}
          >
            <MessageBubble message={message} />
          </div>
        );
      })}
    </div>
  );
}

// The open conversation's messages in order, following new text while the
// user is at (or near) the bottom: a user who scrolled up to read is not
// pulled down by a streaming reply, but is when a new message arrives.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { useChatStore } from '../../store/chatStore';
import { MessageBubble } from './MessageBubble';

/** The list follows growing text only while its bottom edge is closer than this. */
export const AUTO_SCROLL_THRESHOLD_PX = 120;

export function MessageList() {
  const { t } = useTranslation();
  const messages = useChatStore((s) => s.messages);
  const listRef = useRef<HTMLDivElement>(null);
  const endRef = useRef<HTMLDivElement>(null);
  const previousCount = useRef(0);
  const frame = useRef<number | null>(null);

  useLayoutEffect(() => {
    const list = listRef.current;
    const added = messages.length - previousCount.current;
    previousCount.current = messages.length;
    if (!list) return;
    const nearBottom = list.scrollHeight - list.scrollTop - list.clientHeight < AUTO_SCROLL_THRESHOLD_PX;
    if (added <= 0 && !nearBottom) return;
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      // A message added glides into view; a conversation opened (many at
      // once) or text growing in place jumps, so a long one lands at its end at once.
      endRef.current?.scrollIntoView({ behavior: added === 1 ? 'smooth' : 'instant', block: 'end' });
    });
  }, [messages]);

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  // Contained: the list's size comes from the column, never from its content,
  // so text growing inside lays out and repaints the list alone, not the
  // window (a streaming reply changes it every typing tick).
  return (
    <div ref={listRef} data-testid="message-list" className="min-h-0 flex-1 overflow-y-auto px-6 py-4 [contain:strict]">
      {/* Block layout, not flex: a change of the last bubble lays out that bubble alone. */}
      <div className="mx-auto max-w-4xl space-y-3">
        {messages.length === 0 && (
          <p data-testid="chat-empty" className="mt-24 text-center text-sm text-orva-light-muted dark:text-orva-dark-muted">
            {t('chat.noConversation')}
          </p>
        )}
        {messages.map((m) => (
          <MessageBubble key={m.id} message={m} />
        ))}
        <div ref={endRef} data-testid="message-list-end" />
      </div>
    </div>
  );
}

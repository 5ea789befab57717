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
    const grew = messages.length > previousCount.current;
    previousCount.current = messages.length;
    if (!list) return;
    const nearBottom = list.scrollHeight - list.scrollTop - list.clientHeight < AUTO_SCROLL_THRESHOLD_PX;
    if (!grew && !nearBottom) return;
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      endRef.current?.scrollIntoView({ behavior: grew ? 'smooth' : 'instant', block: 'end' });
    });
  }, [messages]);

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  return (
    <div ref={listRef} data-testid="message-list" className="min-h-0 flex-1 overflow-y-auto px-6 py-4">
      <div className="mx-auto flex max-w-4xl flex-col gap-3">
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

// One message as a speech bubble: the user's on the right in the accent
// colour, a reply on the left on the surface colour, the reply's context
// tags stripped, the typing indicator while it is still empty, and under
// the setting `showSavingsBox` a toggle that opens the reply's details.
import { memo, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { stripTrelmTags } from '../../lib/chat/text';
import type { Message } from '../../lib/chatTypes';
import { useSettingsStore } from '../../store/settingsStore';
import { MessageContent } from './MessageContent';
import { TypingIndicator } from './TypingIndicator';
import { ReplyWidgets } from './widgets/ReplyWidgets';

export const MessageBubble = memo(function MessageBubble({ message }: { message: Message }) {
  const { t } = useTranslation();
  const showSavingsBox = useSettingsStore((s) => s.showSavingsBox);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const isUser = message.role === 'user';
  const text = isUser ? message.content : stripTrelmTags(message.content);
  return (
    <div className={`flex ${isUser ? 'justify-end' : 'justify-start'}`} data-testid="message-bubble" data-role={message.role} data-message-id={message.id}>
      <div
        className={
          isUser
            ? 'max-w-[75%] rounded-2xl rounded-br-sm fill-accent px-4 py-2.5'
            : 'max-w-[75%] rounded-2xl rounded-bl-sm border border-orva-light-border bg-orva-light-surface px-4 py-2.5 dark:border-orva-dark-border dark:bg-orva-dark-surface'
        }
      >
        {!isUser && text === '' ? <TypingIndicator /> : <MessageContent text={text} />}
        {!isUser && showSavingsBox && (
          <div className="mt-1.5">
            <button
              type="button"
              aria-expanded={detailsOpen}
              data-testid="message-details-toggle"
              onClick={() => setDetailsOpen((o) => !o)}
              className="text-xs text-orva-light-muted hover:text-orva-accent dark:text-orva-dark-muted"
            >
              {t('chat.messageDetails')} {detailsOpen ? '▴' : '▾'}
            </button>
            {detailsOpen && <ReplyWidgets message={message} />}
          </div>
        )}
      </div>
    </div>
  );
});

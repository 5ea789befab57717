// Stands in for the chat view at "/chat" until it lands: its header with the
// model picker and the chat's empty-state text.
import { useTranslation } from '../../i18n/useTranslation';
import { ModelPicker } from './ModelPicker';

export function ChatPlaceholder() {
  const { t } = useTranslation();
  return (
    <div className="flex h-full flex-col" data-testid="chat-placeholder">
      <header className="flex items-center gap-3 border-b border-orva-light-border bg-orva-light-surface px-4 py-2 dark:border-orva-dark-border dark:bg-orva-dark-surface">
        <ModelPicker />
      </header>
      <p className="m-auto text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('chat.noConversation')}</p>
    </div>
  );
}

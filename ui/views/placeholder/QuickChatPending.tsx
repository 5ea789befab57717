// The quick-chat window's page until its view is built: a frameless input
// that keeps what is typed while the window is hidden.
import { useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';

export function QuickChatPending() {
  const { t } = useTranslation();
  const [draft, setDraft] = useState('');
  return (
    <main
      data-testid="quickchat-frame"
      data-ovd-drag-region
      className="flex h-full flex-col justify-center gap-2 bg-orva-light-bg p-4 dark:bg-orva-dark-bg"
    >
      <h1 className="text-sm font-semibold text-orva-light-muted dark:text-orva-dark-muted">{t('quickchat.title')}</h1>
      <input
        data-testid="quickchat-input"
        className="w-full rounded-md border border-orva-light-border bg-orva-light-surface px-3 py-2 text-sm outline-none focus:border-orva-accent dark:border-orva-dark-border dark:bg-orva-dark-surface"
        placeholder={t('chat.placeholder')}
        aria-label={t('chat.placeholder')}
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
      />
    </main>
  );
}

// The demo prompts ("/help/demo"): twenty ready-made prompts in the interface
// language, filtered by category, each with a preview, a token estimate and
// a copy button that puts the prompt on the clipboard and into the chat's
// input (never sending it). The filter, the expanded card and the copied
// mark are the page's own state.
import { MessageSquare } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { useTranslation } from '../../i18n/useTranslation';
import { DEMO_CATEGORIES, numberDemoMessages, type DemoFilter, type DemoMessageId } from '../../lib/demoMessages';
import { useChatStore } from '../../store/chatStore';
import { DemoMessageCard } from './DemoMessageCard';
import { FilterChip } from './FilterChip';

/** How long a card shows that it was copied. */
export const COPIED_MARK_MS = 1800;

export function DemoMessagesView() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [filter, setFilter] = useState<DemoFilter>('all');
  const [expanded, setExpanded] = useState<DemoMessageId | null>(null);
  const [copied, setCopied] = useState<DemoMessageId | null>(null);
  const markTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(markTimer.current), []);

  const copy = async (id: DemoMessageId, text: string) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      // The hand-over to the chat does not need the clipboard.
      console.warn('[demoMessages] clipboard write failed:', e);
    }
    setCopied(id);
    clearTimeout(markTimer.current);
    // A later copy of another card owns the mark: this one clears only its own.
    markTimer.current = setTimeout(() => setCopied((c) => (c === id ? null : c)), COPIED_MARK_MS);
    useChatStore.getState().setPendingSeedPrompt({ text, autoSend: false });
    navigate('/chat');
  };

  return (
    <div data-testid="demo-messages-view" className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-5xl flex-col gap-6 px-6 py-8">
        <header className="flex items-start justify-between gap-4">
          <div className="min-w-0">
            <h1 className="text-2xl font-semibold">{t('demoMessages.title')}</h1>
            <p className="mt-1 text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('demoMessages.subtitle')}</p>
          </div>
          <button
            type="button"
            onClick={() => navigate('/chat')}
            className="inline-flex shrink-0 items-center gap-2 rounded-md fill-accent-button px-3.5 py-2 text-sm font-semibold"
          >
            <MessageSquare size={16} aria-hidden />
            {t('nav.chat')}
          </button>
        </header>

        <div className="flex flex-wrap gap-2">
          <FilterChip selected={filter === 'all'} onClick={() => setFilter('all')}>
            {t('demoMessages.filterAll')}
          </FilterChip>
          {DEMO_CATEGORIES.map((c) => (
            <FilterChip key={c} selected={filter === c} onClick={() => setFilter(c)}>
              {t(`demoMessages.categories.${c}`)}
            </FilterChip>
          ))}
        </div>

        <ul className="grid grid-cols-1 gap-4 md:grid-cols-2">
          {numberDemoMessages(filter).map(({ message, number }) => (
            <li key={message.id} className="min-w-0">
              <DemoMessageCard
                message={message}
                number={number}
                expanded={expanded === message.id}
                copied={copied === message.id}
                onToggle={() => setExpanded((e) => (e === message.id ? null : message.id))}
                onCopy={(text) => void copy(message.id, text)}
              />
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}


// A button with the prompt presets, opening upwards; choosing one hands its
// prefix to the input. The compact form (quick-chat window) is smaller.
import { Zap } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { QUICK_COMMANDS } from './quickCommands';

export interface QuickCommandMenuProps {
  onSelect(prefix: string): void;
  compact?: boolean;
}

export function QuickCommandMenu({ onSelect, compact = false }: QuickCommandMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    // Escape closes the menu alone: the quick window, which closes itself on
    // Escape, listens on the window, after the document.
    const escape = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      setOpen(false);
    };
    document.addEventListener('mousedown', close);
    document.addEventListener('keydown', escape);
    return () => {
      document.removeEventListener('mousedown', close);
      document.removeEventListener('keydown', escape);
    };
  }, [open]);

  return (
    <div ref={root} className="relative shrink-0">
      <button
        type="button"
        title={t('chat.commands')}
        aria-label={t('chat.commands')}
        aria-expanded={open}
        data-testid="quick-commands"
        onClick={() => setOpen((o) => !o)}
        className={`flex items-center justify-center rounded-md text-orva-light-muted hover:bg-black/5 hover:text-orva-accent dark:text-orva-dark-muted dark:hover:bg-white/5 ${
          compact ? 'size-7' : 'size-9'
        }`}
      >
        <Zap size={compact ? 14 : 17} aria-hidden />
      </button>
      {open && (
        <div
          role="menu"
          aria-label={t('chat.commands')}
          className={`absolute bottom-full left-0 z-30 mb-2 w-72 rounded-lg ${
            // The quick window is 280 px high: the list scrolls inside what is above the input.
            compact ? 'max-h-[calc(100vh-6rem)] overflow-y-auto' : 'overflow-hidden'
          } border border-orva-light-border bg-orva-light-bg py-1 shadow-lg dark:border-orva-dark-border dark:bg-orva-dark-surface`}
        >
          <div className="px-3 py-1.5 text-xs font-semibold uppercase tracking-wide text-orva-light-muted dark:text-orva-dark-muted">
            {t('chat.commands')}
          </div>
          {QUICK_COMMANDS.map((c) => (
            <button
              key={c.id}
              type="button"
              role="menuitem"
              onClick={() => {
                onSelect(c.prefix);
                setOpen(false);
              }}
              className="flex w-full flex-col items-start px-3 py-1.5 text-left hover:bg-black/5 dark:hover:bg-white/5"
            >
              <span className="text-sm">{t(c.labelKey)}</span>
              {c.descriptionKey !== null && (
                <span className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t(c.descriptionKey)}</span>
              )}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

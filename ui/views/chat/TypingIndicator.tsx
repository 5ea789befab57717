// Three pulsing dots while a reply is still empty and, from 5 seconds on,
// how long it has been waiting.
import { useEffect, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { typingElapsedText } from './messageParts';

const DOT_DELAYS_MS = [0, 150, 300];

export function TypingIndicator() {
  const { t } = useTranslation();
  const [start] = useState(() => Date.now());
  const [now, setNow] = useState(start);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  const elapsed = typingElapsedText(now - start);
  return (
    <div role="status" aria-label={t('titleBar.generatingResponse')} data-testid="typing-indicator" className="flex items-center gap-2 py-1">
      <span className="flex items-center gap-1" aria-hidden>
        {DOT_DELAYS_MS.map((delay) => (
          <span
            key={delay}
            className="size-2 animate-pulse-steps rounded-full bg-orva-accent"
            style={{ animationDelay: `${delay}ms` }}
          />
        ))}
      </span>
      {elapsed !== null && (
        <span data-testid="typing-elapsed" className="font-mono text-xs text-orva-light-muted dark:text-orva-dark-muted">
          {elapsed}
        </span>
      )}
    </div>
  );
}

// The earlier context the proxy recalled for an answer: a badge with the
// count that opens the recalled excerpts, or the keywords they matched.
import { useState } from 'react';
import { X } from 'lucide-react';
import { useTranslation, type TranslationKey } from '../../../i18n/useTranslation';
import { formattingLocale } from '../../../i18n/locale';
import type { RecallSource } from '../../../lib/chatTypes';
import { MARKS } from './marks';
import { useRevealWhenOpen } from './useRevealWhenOpen';

export interface RecallBadgeProps {
  recallCount?: number;
  recallKeywords?: string[];
  recallSources?: RecallSource[];
  convId: string;
}

function localDate(ts: string | undefined, locale: string): string | null {
  if (!ts) return null;
  const time = Date.parse(ts);
  if (Number.isNaN(time)) return null;
  return new Date(time).toLocaleDateString(locale, { year: 'numeric', month: 'short', day: 'numeric' });
}

function cardMeta(index: number, s: RecallSource, date: string | null, t: (key: TranslationKey) => string): string {
  let text = `#${index + 1}`;
  if (s.turnNumber !== undefined) text += ` ${t('chat.recallTurnLabel').replace('{n}', String(s.turnNumber))}`;
  if (s.score !== undefined) text += ` ${MARKS.separator} ${Math.round(s.score * 100)}${t('chat.recallScoreLabel')}`;
  if (date !== null) text += ` ${MARKS.separator} ${date}`;
  return text;
}

export function RecallBadge({ recallCount, recallKeywords, recallSources, convId }: RecallBadgeProps) {
  const { t, language } = useTranslation();
  const [open, setOpen] = useState(false);
  const popover = useRevealWhenOpen<HTMLDivElement>(open);
  if (recallCount === undefined || !(recallCount > 0)) return null;
  const label = `${MARKS.brain} ${t('chat.recallLabel')} ${recallCount} ${recallCount === 1 ? t('chat.recallMemory') : t('chat.recallMemories')}`;
  const sources = recallSources ?? [];
  const keywords = recallKeywords ?? [];
  const locale = formattingLocale(language);

  let body;
  if (sources.length > 0) {
    body = (
      <>
        <h4 className="mb-1.5 font-semibold">{t('chat.recallSourcesTitle')}</h4>
        <ol className="space-y-1.5">
          {sources.map((s, i) => {
            const date = localDate(s.ts, locale);
            return (
              <li key={i} className="rounded border border-orva-light-border p-1.5 dark:border-orva-dark-border" data-testid="recall-card">
                <div className="mb-0.5 text-orva-light-muted dark:text-orva-dark-muted" data-testid="recall-card-meta">
                  {cardMeta(i, s, date, t)}
                </div>
                <p className="whitespace-pre-line">{s.snippet}</p>
              </li>
            );
          })}
        </ol>
        {recallCount > sources.length && (
          <p className="mt-1.5 text-orva-light-muted dark:text-orva-dark-muted" data-testid="recall-missing">
            {t('chat.recallMissingSnippets').replace('{missing}', String(recallCount - sources.length)).replace('{total}', String(recallCount))}
          </p>
        )}
      </>
    );
  } else if (keywords.length > 0) {
    body = (
      <>
        <h4 className="mb-1.5 font-semibold">{label}</h4>
        <div className="flex flex-wrap items-center gap-1">
          <span>{t('chat.recallMatchedOn')}</span>
          {keywords.map((k, i) => (
            <span key={i} className="rounded bg-orva-accent/15 px-1.5 py-0.5 text-orva-accent" data-testid="recall-keyword">
              {k}
            </span>
          ))}
        </div>
        <p className="mt-1.5 text-orva-light-muted dark:text-orva-dark-muted">{t('chat.recallExternalSource')}</p>
      </>
    );
  } else {
    body = <p>{t('chat.recallNoKeywords')}</p>;
  }

  return (
    <div className="relative text-xs" data-testid="recall-badge" data-conv-id={convId}>
      <button
        type="button"
        aria-expanded={open}
        title={t('chat.recallClickHint')}
        onClick={() => setOpen((o) => !o)}
        className="rounded bg-orva-accent2/15 px-1.5 py-0.5 font-medium text-orva-accent2 dark:text-orva-accent"
        data-testid="recall-toggle"
      >
        {label}
      </button>
      {open && (
        <div
          ref={popover}
          role="dialog"
          className="absolute left-0 z-20 mt-1 max-h-80 w-80 overflow-y-auto rounded-md border border-orva-light-border bg-orva-light-bg p-2.5 text-orva-light-text shadow-lg dark:border-orva-dark-border dark:bg-orva-dark-bg dark:text-orva-dark-text"
          data-testid="recall-popover"
        >
          <button
            type="button"
            aria-label={t('common.close')}
            title={t('common.close')}
            onClick={() => setOpen(false)}
            className="float-right text-orva-light-muted hover:text-orva-accent dark:text-orva-dark-muted"
            data-testid="recall-close"
          >
            <X size={14} />
          </button>
          {body}
        </div>
      )}
    </div>
  );
}

// The shown test's newest stored runs: passed or failed, when, how long,
// and the start of the log cut to the row's width.
import { CircleCheck, CircleX, Clock, History } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';
import { formattingLocale } from '../../i18n/locale';
import type { LabRunSummary } from '../../lib/labTypes';
import { formatSeconds } from './labFigures';

const muted = 'text-orva-light-muted dark:text-orva-dark-muted';

export function LabRunHistory({ runs }: { runs: readonly LabRunSummary[] }) {
  const { t, language } = useTranslation();
  const locale = formattingLocale(language);
  return (
    <section data-testid="lab-history" className="flex flex-col gap-2">
      <h2 className="flex items-center gap-2 text-sm font-semibold">
        <History size={16} aria-hidden className={muted} />
        {t('lab.historyTitle')}
      </h2>
      {runs.length === 0 ? (
        <p data-testid="lab-history-empty" className={`text-sm italic ${muted}`}>
          {t('lab.historyEmpty')}
        </p>
      ) : (
        <ul className="flex flex-col gap-1">
          {runs.map((run) => (
            <li
              key={run.id}
              data-testid="lab-history-row"
              data-ok={run.ok}
              className="flex min-w-0 items-center gap-3 rounded-md border border-orva-light-border px-3 py-2 text-xs dark:border-orva-dark-border"
            >
              {run.ok ? (
                <CircleCheck size={14} aria-label={t('lab.statusOk')} className="shrink-0 text-orva-success" />
              ) : (
                <CircleX size={14} aria-label={t('lab.statusFailed')} className="shrink-0 text-orva-danger" />
              )}
              <time dateTime={run.runAt} className="shrink-0 tabular-nums">
                {new Date(run.runAt).toLocaleString(locale)}
              </time>
              {run.durationMs !== null && (
                <span className={`flex shrink-0 items-center gap-1 tabular-nums ${muted}`}>
                  <Clock size={12} aria-hidden />
                  {formatSeconds(run.durationMs, locale)}
                </span>
              )}
              <span className={`min-w-0 flex-1 truncate font-mono ${muted}`}>{run.preview}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

// The recall log (/logs/recall): the signed-in user's newest 1,000 answers
// that recalled earlier context, with conversation, snippet and keywords,
// exportable as CSV.
import { useLoadOnce } from '../../hooks/useLoadOnce';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { formatInteger } from '../../lib/format';
import { buildRecallLogCsv, loadRecallLog } from '../../lib/logs/recallLog';
import { formatLogTimestamp } from '../../lib/logs/timestamp';
import { DataTable } from '../shared/DataTable';
import { LogView } from './LogView';
import { NO_VALUE } from './noValue';

export function RecallLogView() {
  const { t, language } = useTranslation();
  const rows = useLoadOnce(loadRecallLog);
  const locale = formattingLocale(language);
  return (
    <LogView
      testId="recall-log"
      title={t('logs.recall.viewTitle')}
      intro={t('logs.recall.intro')}
      exportLabel={t('logs.recall.exportCsv')}
      emptyText={t('logs.recall.empty')}
      rows={rows}
      exportKind="recallCsv"
      buildCsv={buildRecallLogCsv}
      table={(list) => (
        <DataTable
          testId="recall-log-table"
          label={t('logs.recall.viewTitle')}
          columns={[
            { label: t('logs.recall.timestamp'), nowrap: true },
            { label: t('logs.recall.conversation') },
            { label: t('logs.recall.recallCount'), end: true },
            { label: t('logs.recall.keywords') },
          ]}
          rows={list.map((r) => [
            formatLogTimestamp(r.ts, language),
            <div className="flex min-w-[12rem] flex-col gap-0.5">
              <span className="font-medium">{r.conversationTitle}</span>
              <span className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{r.snippet || NO_VALUE}</span>
            </div>,
            <span className="text-orva-accent">{formatInteger(r.recallCount, locale)}</span>,
            r.keywords.length === 0 ? (
              NO_VALUE
            ) : (
              <ul aria-label={t('logs.recall.keywords')} className="flex flex-wrap gap-1">
                {r.keywords.map((k, i) => (
                  <li key={i} className="rounded-full bg-orva-accent/15 px-2 py-0.5 text-xs text-orva-accent">
                    {k}
                  </li>
                ))}
              </ul>
            ),
          ])}
        />
      )}
    />
  );
}

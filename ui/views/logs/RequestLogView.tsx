// The request log (/logs/requests): the signed-in user's newest 500 answers
// with model, tokens, recall and charge, exportable as CSV.
import { useCurrency } from '../../hooks/useCurrency';
import { useLoadOnce } from '../../hooks/useLoadOnce';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { formatInteger } from '../../lib/format';
import { buildRequestLogCsv, loadRequestLog } from '../../lib/logs/requestLog';
import { formatLogTimestamp } from '../../lib/logs/timestamp';
import { DataTable } from '../shared/DataTable';
import { LogView } from './LogView';
import { NO_VALUE } from './noValue';

const MUTED = 'text-orva-light-muted dark:text-orva-dark-muted';
const TOKENS_SEPARATOR = ' / ';

export function RequestLogView() {
  const { t, language } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const rows = useLoadOnce(loadRequestLog);
  const locale = formattingLocale(language);
  return (
    <LogView
      testId="request-log"
      title={t('logs.requests.viewTitle')}
      intro={t('logs.requests.description')}
      exportLabel={t('logs.requests.exportCsv')}
      emptyText={t('logs.requests.empty')}
      rows={rows}
      exportKind="requestsCsv"
      buildCsv={buildRequestLogCsv}
      table={(list) => (
        <DataTable
          testId="request-log-table"
          label={t('logs.requests.viewTitle')}
          columns={[
            { label: t('logs.requests.timestamp'), nowrap: true },
            { label: t('logs.requests.model') },
            { label: t('logs.requests.tokens'), end: true },
            { label: t('logs.requests.recall'), end: true },
            { label: t('logs.requests.cost'), end: true },
          ]}
          rows={list.map((r) => [
            formatLogTimestamp(r.ts, language),
            r.model,
            <>
              {formatInteger(r.tokensIn, locale)}
              <span className={MUTED}>{TOKENS_SEPARATOR}</span>
              {formatInteger(r.tokensOut, locale)}
            </>,
            r.recall > 0 ? <span className="text-orva-accent">{formatInteger(r.recall, locale)}</span> : NO_VALUE,
            formatCostPrecise(r.cost),
          ])}
        />
      )}
    />
  );
}

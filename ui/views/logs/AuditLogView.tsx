// The audit log (/logs/audit): the signed-in user's newest 2,000 audit
// events, exportable as CSV.
import { useLoadOnce } from '../../hooks/useLoadOnce';
import { useTranslation } from '../../i18n/useTranslation';
import { auditCategoryColor, auditCategoryLabel, buildAuditLogCsv, loadAuditLog, type AuditCategoryColor } from '../../lib/logs/auditLog';
import { formatLogTimestamp } from '../../lib/logs/timestamp';
import { DataTable } from '../shared/DataTable';
import { LogView } from './LogView';
import { NO_VALUE } from './noValue';

const CATEGORY_CLASS: Readonly<Record<AuditCategoryColor, string>> = {
  accent: 'text-orva-accent',
  success: 'text-orva-success',
  warning: 'text-orva-warning',
  text: 'text-orva-light-text dark:text-orva-dark-text',
  danger: 'text-orva-danger',
};

export function AuditLogView() {
  const { t, language } = useTranslation();
  const rows = useLoadOnce(loadAuditLog);
  return (
    <LogView
      testId="audit-log"
      title={t('logs.audit.viewTitle')}
      intro={t('logs.audit.intro')}
      exportLabel={t('logs.audit.exportCsv')}
      emptyText={t('logs.audit.empty')}
      rows={rows}
      exportKind="auditCsv"
      buildCsv={buildAuditLogCsv}
      table={(list) => (
        <DataTable
          testId="audit-log-table"
          label={t('logs.audit.viewTitle')}
          columns={[
            { label: t('logs.audit.timestamp'), nowrap: true },
            { label: t('logs.audit.category'), nowrap: true },
            { label: t('logs.audit.action') },
            { label: t('logs.audit.details') },
          ]}
          rows={list.map((e) => {
            const color = auditCategoryColor(e.category);
            return [
              formatLogTimestamp(e.ts, language, true),
              <span data-color={color} className={color ? `font-medium ${CATEGORY_CLASS[color]}` : ''}>
                {auditCategoryLabel(t, e.category)}
              </span>,
              <code className="font-mono text-xs break-all">{e.action}</code>,
              <span className="break-words">{e.details || NO_VALUE}</span>,
            ];
          })}
        />
      )}
    />
  );
}

// The compliance export (/reports/compliance): the snapshot's climate
// figures as ESRS E1 facts, previewed for the chosen period and saved as an
// XBRL instance or a CSV file.
import { useMemo, useState } from 'react';
import { useDashboardSnapshot } from '../../hooks/useDashboardSnapshot';
import { useExportAction } from '../../hooks/useExportAction';
import { useTranslation } from '../../i18n/useTranslation';
import { EXPORT_KINDS } from '../../lib/exportFile';
import { buildComplianceCsv, buildXbrlInstance, complianceExportInput } from '../../lib/reports/compliance';
import type { ReportPeriod } from '../../lib/reports/period';
import { TOTAL_PERIOD_KEYS } from '../../lib/reports/totalReport';
import { useSettingsStore } from '../../store/settingsStore';
import { ErrorBox } from '../shared/ErrorBox';
import { ViewPage } from '../shared/ViewPage';
import { ViewSpinner } from '../shared/ViewSpinner';
import { REPORT_PERIODS } from './reportPeriods';
import { ReportButton } from './ReportButton';
import { ReportPeriodSelect } from './ReportPeriodSelect';
import { ReportSection } from './ReportSection';
import { DataTable } from '../shared/DataTable';
import { SavedBox } from './SavedBox';

export function ComplianceView() {
  const { t } = useTranslation();
  const userName = useSettingsStore((s) => s.userName);
  const userEmail = useSettingsStore((s) => s.userEmail);
  const { snapshot, loading, error } = useDashboardSnapshot();
  const [period, setPeriod] = useState<ReportPeriod>('year');
  const save = useExportAction();

  // The preview follows the period and the snapshot at once; the files are built from the same input.
  const input = useMemo(
    () => (snapshot ? complianceExportInput(snapshot, period, { userName, userEmail }) : null),
    [snapshot, period, userName, userEmail],
  );
  const facts = useMemo(() => (input ? buildXbrlInstance(input).rows : []), [input]);

  if (loading && !snapshot) return <ViewSpinner testId="compliance-loading" />;

  const saveXbrl = () => {
    if (input) void save.run(EXPORT_KINDS.complianceXbrl, () => buildXbrlInstance(input).xml, `period=${period}`);
  };
  const saveCsv = () => {
    if (input) void save.run(EXPORT_KINDS.complianceCsv, () => buildComplianceCsv(input), `period=${period}`);
  };
  const context = input ? input.periodStart + ' / ' + input.periodEnd : '';

  return (
    <ViewPage testId="compliance-view" title={t('reports.compliance.viewTitle')} intro={t('reports.compliance.intro')}>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <ReportPeriodSelect
          label={t('reports.compliance.period')}
          options={REPORT_PERIODS.map((p) => ({ value: p, label: t(TOTAL_PERIOD_KEYS[p]) }))}
          value={period}
          onChange={setPeriod}
        />
        <div className="flex flex-wrap gap-2">
          <ReportButton
            testId="compliance-xbrl"
            label={t('reports.compliance.generateXbrl')}
            busyLabel={t('reports.compliance.generating')}
            busy={save.busy}
            disabled={save.busy || !input}
            onClick={saveXbrl}
          />
          <ReportButton
            testId="compliance-csv"
            label={t('reports.compliance.generateCsv')}
            busy={save.busy}
            disabled={save.busy || !input}
            onClick={saveCsv}
          />
        </div>
      </div>
      <ErrorBox text={save.error || error} />
      <SavedBox label={t('reports.compliance.savedTo')} path={save.savedPath} />
      <ReportSection title={t('reports.compliance.previewTitle')} testId="compliance-preview">
        <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('reports.compliance.previewNote')}</p>
        {facts.length > 0 && (
          <DataTable
            testId="compliance-facts"
            label={t('reports.compliance.previewTitle')}
            columns={[
              { label: t('reports.compliance.elementHeader') },
              { label: t('reports.compliance.valueHeader'), end: true },
              { label: t('reports.compliance.unitHeader') },
              { label: t('reports.compliance.contextHeader') },
            ]}
            rows={facts.map((f) => [
              <code className="font-mono text-xs">
                {f.element}
              </code>,
              f.value,
              f.unit,
              <span className="font-mono text-xs whitespace-nowrap">
                {context}
              </span>,
            ])}
          />
        )}
      </ReportSection>
    </ViewPage>
  );
}

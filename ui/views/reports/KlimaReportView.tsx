// The climate report (/reports/klima): the period's tokens and requests and
// the account's footprint from the dashboard snapshot, saved as a PDF.
import { useState } from 'react';
import { useDashboardSnapshot } from '../../hooks/useDashboardSnapshot';
import { useExportAction } from '../../hooks/useExportAction';
import { useReportContext } from '../../hooks/useReportContext';
import { useTranslation } from '../../i18n/useTranslation';
import { EXPORT_KINDS } from '../../lib/exportFile';
import { buildKlimaReportPdf, formatScaledValue, KLIMA_PERIOD_KEYS, klimaBreakdown, klimaSummary } from '../../lib/reports/klimaReport';
import type { ReportPeriod } from '../../lib/reports/period';
import { ErrorBox } from '../shared/ErrorBox';
import { ViewPage } from '../shared/ViewPage';
import { ViewSpinner } from '../shared/ViewSpinner';
import { REPORT_PERIODS } from './reportPeriods';
import { ReportButton } from './ReportButton';
import { ReportPeriodSelect } from './ReportPeriodSelect';
import { ReportSection } from './ReportSection';
import { DataTable } from '../shared/DataTable';
import { SavedBox } from './SavedBox';
import { TotalStatCard } from './TotalStatCard';

/** The breakdown's two columns: the label, then the value and unit. */
const LABEL_AND_VALUE = [{ label: 'label' }, { label: 'value', end: true }] as const;

export function KlimaReportView() {
  const { t } = useTranslation();
  const ctx = useReportContext();
  const { snapshot, loading, error } = useDashboardSnapshot();
  const [period, setPeriod] = useState<ReportPeriod>('month');
  const save = useExportAction();

  if (loading && !snapshot) return <ViewSpinner testId="klima-loading" />;

  const generate = () => {
    if (!snapshot) return;
    void save.run(EXPORT_KINDS.klimaPdf, () => buildKlimaReportPdf(ctx, snapshot, period), `period=${period}`);
  };
  const summary = snapshot ? klimaSummary(snapshot, period) : null;

  return (
    <ViewPage testId="klima-report" title={t('reports.klima.viewTitle')} intro={t('reports.klima.description')}>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <ReportPeriodSelect
          label={t('reports.klima.period')}
          options={REPORT_PERIODS.map((p) => ({ value: p, label: t(KLIMA_PERIOD_KEYS[p]) }))}
          value={period}
          onChange={setPeriod}
        />
        <ReportButton
          label={t('reports.klima.generatePdf')}
          busyLabel={t('reports.klima.generating')}
          busy={save.busy}
          disabled={save.busy || !snapshot}
          onClick={generate}
        />
      </div>
      <ErrorBox text={save.error || error} />
      <SavedBox label={t('reports.klima.savedTo')} path={save.savedPath} />
      {snapshot && summary && (
        <>
          <ReportSection title={t('reports.klima.summary')} testId="klima-summary">
            <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
              <TotalStatCard label={t('reports.klima.tokensUsed')} value={summary.tokensUsed} />
              <TotalStatCard label={t('reports.klima.requestCount')} value={summary.requestCount} />
            </div>
          </ReportSection>
          <ReportSection title={t('reports.klima.breakdown')}>
            <DataTable
              testId="klima-breakdown"
              label={t('reports.klima.breakdown')}
              headless
              columns={LABEL_AND_VALUE}
              rows={klimaBreakdown(snapshot.environment).map((row) => [t(row.labelKey), formatScaledValue(row.scaled)])}
            />
          </ReportSection>
          <ReportSection title={t('reports.klima.methodology')}>
            <p className="max-w-3xl text-sm leading-relaxed">{t('reports.klima.methodologyText')}</p>
          </ReportSection>
        </>
      )}
    </ViewPage>
  );
}

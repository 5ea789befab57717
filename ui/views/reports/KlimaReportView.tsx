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
import { ViewPage } from '../shared/ViewPage';
import { ViewSpinner } from '../shared/ViewSpinner';
import { PeriodReportToolbar } from './PeriodReportToolbar';
import { ReportSection } from './ReportSection';
import { DataTable } from '../shared/DataTable';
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
      <PeriodReportToolbar
        periodLabel={t('reports.klima.period')}
        periodKeys={KLIMA_PERIOD_KEYS}
        period={period}
        onPeriodChange={setPeriod}
        save={save}
        ready={!!snapshot}
        onGenerate={generate}
        loadError={error}
      />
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

// The usage report (/reports/total): requests, tokens, spend and savings of
// the chosen period and the last 30 days' spend, from the dashboard
// snapshot, saved as a PDF.
import { useState } from 'react';
import { useDashboardSnapshot } from '../../hooks/useDashboardSnapshot';
import { useExportAction } from '../../hooks/useExportAction';
import { useReportContext } from '../../hooks/useReportContext';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { EXPORT_KINDS } from '../../lib/exportFile';
import { formatInteger } from '../../lib/format';
import type { ReportPeriod } from '../../lib/reports/period';
import { buildTotalReportPdf, formatSavingsPct, TOTAL_PERIOD_KEYS, usageDays, usageSummary } from '../../lib/reports/totalReport';
import { ViewPage } from '../shared/ViewPage';
import { ViewSpinner } from '../shared/ViewSpinner';
import { PeriodReportToolbar } from './PeriodReportToolbar';
import { ReportSection } from './ReportSection';
import { DataTable } from '../shared/DataTable';
import { TotalStatCard } from './TotalStatCard';

export function TotalReportView() {
  const { t, language } = useTranslation();
  const ctx = useReportContext();
  const { snapshot, loading, error } = useDashboardSnapshot();
  const [period, setPeriod] = useState<ReportPeriod>('month');
  const save = useExportAction();

  if (loading && !snapshot) return <ViewSpinner testId="total-loading" />;

  const generate = () => {
    if (!snapshot) return;
    void save.run(EXPORT_KINDS.totalPdf, () => buildTotalReportPdf(ctx, snapshot, period), `period=${period}`);
  };
  const locale = formattingLocale(language);
  const money = ctx.formatCost;
  const s = snapshot ? usageSummary(snapshot, period) : null;
  const days = snapshot ? usageDays(snapshot) : [];

  return (
    <ViewPage testId="total-report" title={t('reports.total.viewTitle')} intro={t('reports.total.description')}>
      <PeriodReportToolbar
        periodLabel={t('reports.total.period')}
        periodKeys={TOTAL_PERIOD_KEYS}
        period={period}
        onPeriodChange={setPeriod}
        save={save}
        ready={!!snapshot}
        onGenerate={generate}
        loadError={error}
      />
      {s && (
        <>
          <ReportSection title={t('reports.total.summary')} testId="total-summary">
            <div className="grid grid-cols-2 gap-3 lg:grid-cols-3">
              <TotalStatCard label={t('reports.total.totalRequests')} value={formatInteger(s.requests, locale)} />
              <TotalStatCard label={t('reports.total.totalTokens')} value={formatInteger(s.tokens, locale)} />
              <TotalStatCard label={t('reports.total.savingsPct')} value={formatSavingsPct(s.savingsPct, language)} />
              <TotalStatCard label={t('reports.total.totalSpent')} value={money(s.spentUsd)} />
              <TotalStatCard label={t('reports.total.totalSavings')} value={money(s.savingsUsd)} />
              <TotalStatCard label={t('reports.total.avgCostPerRequest')} value={money(s.avgCostPerRequestUsd)} />
            </div>
          </ReportSection>
          <ReportSection title={t('reports.total.breakdown')}>
            {days.length === 0 ? (
              <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('reports.total.empty')}</p>
            ) : (
              <DataTable
                testId="total-days"
                label={t('reports.total.breakdown')}
                columns={[{ label: t('reports.total.date') }, { label: t('reports.total.spent'), end: true }]}
                rows={days.map((d) => [d.date, money(d.spentUsd)])}
              />
            )}
          </ReportSection>
        </>
      )}
    </ViewPage>
  );
}

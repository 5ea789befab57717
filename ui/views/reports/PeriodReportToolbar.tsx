// The toolbar of the climate and usage reports: the period selector with
// the PDF button beside it, then the error box (the save's failure, else
// the load's) and the saved box. Returned as siblings, so that they keep
// the view column's spacing.
import type { ExportAction } from '../../hooks/useExportAction';
import { useTranslation } from '../../i18n/useTranslation';
import type { TranslationKey } from '../../i18n/translations';
import type { ReportPeriod } from '../../lib/reports/period';
import { ErrorBox } from '../shared/ErrorBox';
import { REPORT_PERIODS } from './reportPeriods';
import { ReportButton } from './ReportButton';
import { ReportPeriodSelect } from './ReportPeriodSelect';
import { SavedBox } from './SavedBox';

export interface PeriodReportToolbarProps {
  /** The selector's label (shown with ":" after it). */
  periodLabel: string;
  /** The text of each period in the selector. */
  periodKeys: Readonly<Record<ReportPeriod, TranslationKey>>;
  period: ReportPeriod;
  onPeriodChange: (period: ReportPeriod) => void;
  /** The report's save flow: the button's busy state, the error and saved boxes. */
  save: ExportAction;
  /** Whether there is anything to save (the button is disabled otherwise, and while busy). */
  ready: boolean;
  onGenerate: () => void;
  /** The load's failure, shown when the save has none. */
  loadError: string;
}

export function PeriodReportToolbar({
  periodLabel,
  periodKeys,
  period,
  onPeriodChange,
  save,
  ready,
  onGenerate,
  loadError,
}: PeriodReportToolbarProps) {
  const { t } = useTranslation();
  return (
    <>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <ReportPeriodSelect
          label={periodLabel}
          options={REPORT_PERIODS.map((p) => ({ value: p, label: t(periodKeys[p]) }))}
          value={period}
          onChange={onPeriodChange}
        />
        <ReportButton
          label={t('reports.klima.generatePdf')}
          busyLabel={t('reports.klima.generating')}
          busy={save.busy}
          disabled={save.busy || !ready}
          onClick={onGenerate}
        />
      </div>
      <ErrorBox text={save.error || loadError} />
      <SavedBox label={t('reports.klima.savedTo')} path={save.savedPath} />
    </>
  );
}

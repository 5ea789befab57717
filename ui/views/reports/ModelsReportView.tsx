// The per-model report (/reports/models): the signed-in user's answers per
// model from the local history, read once when the view opens, saved as a PDF.
import { useExportAction } from '../../hooks/useExportAction';
import { useLoadOnce } from '../../hooks/useLoadOnce';
import { useReportContext } from '../../hooks/useReportContext';
import { useTranslation } from '../../i18n/useTranslation';
import { EXPORT_KINDS } from '../../lib/exportFile';
import { buildModelsReportPdf, loadModelUsage, MODEL_USAGE_HEADER_KEYS, modelUsageCells } from '../../lib/reports/modelsReport';
import { ErrorBox } from '../shared/ErrorBox';
import { ViewPage } from '../shared/ViewPage';
import { ViewSpinner } from '../shared/ViewSpinner';
import { ReportButton } from './ReportButton';
import { DataTable } from '../shared/DataTable';
import { SavedBox } from './SavedBox';

export function ModelsReportView() {
  const { t, language } = useTranslation();
  const ctx = useReportContext();
  const { data, loading, error } = useLoadOnce(loadModelUsage);
  const save = useExportAction();
  const rows = data ?? [];

  const generate = () =>
    void save.run(EXPORT_KINDS.modelsPdf, () => buildModelsReportPdf(ctx, rows), `rows=${rows.length}`);

  return (
    <ViewPage
      testId="models-report"
      title={t('reports.models.viewTitle')}
      intro={t('reports.models.intro')}
      actions={
        <ReportButton
          label={t('reports.klima.generatePdf')}
          busyLabel={t('reports.klima.generating')}
          busy={save.busy}
          disabled={save.busy || rows.length === 0}
          onClick={generate}
        />
      }
    >
      <ErrorBox text={save.error || error} />
      <SavedBox label={t('reports.klima.savedTo')} path={save.savedPath} />
      {loading ? (
        <ViewSpinner testId="models-loading" />
      ) : rows.length === 0 ? (
        <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('reports.models.empty')}</p>
      ) : (
        <DataTable
          testId="models-table"
          label={t('reports.models.viewTitle')}
          columns={MODEL_USAGE_HEADER_KEYS.map((key, i) => ({ label: t(key), end: i >= 2 }))}
          rows={rows.map((row) => modelUsageCells(row, language, ctx.formatCost))}
        />
      )}
    </ViewPage>
  );
}

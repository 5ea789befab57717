// The compression, recall and return-on-investment report (/reports/trelm),
// from the signed-in user's local history, read once when the view opens,
// saved as a PDF.
import { useExportAction } from '../../hooks/useExportAction';
import { useLoadOnce } from '../../hooks/useLoadOnce';
import { useReportContext } from '../../hooks/useReportContext';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { EXPORT_KINDS } from '../../lib/exportFile';
import { formatFixed, formatInteger } from '../../lib/format';
import {
  buildTrelmReportPdf,
  formatCompressionCard,
  loadCompressionData,
  memoriesPerTurn,
  netSavedUsd,
} from '../../lib/reports/trelmReport';
import { ErrorBox } from '../shared/ErrorBox';
import { ViewPage } from '../shared/ViewPage';
import { ViewSpinner } from '../shared/ViewSpinner';
import { ReportButton } from './ReportButton';
import { ReportSection } from './ReportSection';
import { DataTable } from '../shared/DataTable';
import { SavedBox } from './SavedBox';
import { TrelmStatCard } from './TrelmStatCard';

/** The keyword table's count column, the same in every language. */
const COUNT_HEADER = '#';

const CARDS = 'grid grid-cols-2 gap-3 lg:grid-cols-3';

export function TrelmReportView() {
  const { t, language } = useTranslation();
  const ctx = useReportContext();
  const { data, loading, error } = useLoadOnce(loadCompressionData);
  const save = useExportAction();

  if (loading) return <ViewSpinner testId="trelm-loading" />;

  const nothingSaved = !data || data.tokensSavedTotal === 0;
  const generate = () => {
    if (data) void save.run(EXPORT_KINDS.trelmPdf, () => buildTrelmReportPdf(ctx, data));
  };
  const locale = formattingLocale(language);
  const count = (n: number) => formatInteger(n, locale);

  return (
    <ViewPage
      testId="trelm-report"
      title={t('reports.trelm.viewTitle')}
      intro={t('reports.trelm.description')}
      actions={
        <ReportButton
          label={t('reports.klima.generatePdf')}
          busyLabel={t('reports.klima.generating')}
          busy={save.busy}
          disabled={save.busy || nothingSaved}
          onClick={generate}
        />
      }
    >
      <ErrorBox text={save.error || error} />
      <SavedBox label={t('reports.klima.savedTo')} path={save.savedPath} />
      {data &&
        (data.tokensSavedTotal === 0 ? (
          <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('reports.trelm.empty')}</p>
        ) : (
          <>
            <ReportSection title={t('reports.trelm.compressionTitle')} testId="trelm-compression">
              <div className={CARDS}>
                <TrelmStatCard label={t('reports.trelm.compressionAvg')} value={formatCompressionCard(data.compressionAvg)} />
                <TrelmStatCard label={t('reports.trelm.compressionBest')} value={formatCompressionCard(data.compressionBest)} />
                <TrelmStatCard label={t('reports.trelm.tokensSavedTotal')} value={count(data.tokensSavedTotal)} />
                <TrelmStatCard label={t('reports.trelm.tokensSavedYou')} value={count(data.tokensSavedYou)} />
                <TrelmStatCard label={t('reports.trelm.tokensSavedOrvaco')} value={count(data.tokensSavedOrvaco)} />
              </div>
            </ReportSection>
            <ReportSection title={t('reports.trelm.recallTitle')} testId="trelm-recall">
              <div className={CARDS}>
                <TrelmStatCard label={t('reports.trelm.recallTotal')} value={count(data.recallTotal)} />
                <TrelmStatCard label={t('reports.trelm.recallAvgPerTurn')} value={formatFixed(memoriesPerTurn(data), 2, locale)} />
              </div>
              {data.topKeywords.length > 0 && (
                <DataTable
                  testId="trelm-keywords"
                  label={t('reports.trelm.recallTopKeywords')}
                  columns={[{ label: t('reports.trelm.recallTopKeywords') }, { label: COUNT_HEADER, end: true }]}
                  rows={data.topKeywords.map((k) => [k.keyword, count(k.count)])}
                />
              )}
            </ReportSection>
            <ReportSection title={t('reports.trelm.roiTitle')} testId="trelm-roi">
              <div className={CARDS}>
                <TrelmStatCard label={t('reports.trelm.roiBaseline')} value={ctx.formatCost(data.roiBaselineUsd)} />
                <TrelmStatCard label={t('reports.trelm.roiWithOrva')} value={ctx.formatCost(data.roiWithOrvaUsd)} />
                <TrelmStatCard label={t('reports.trelm.roiSaved')} value={ctx.formatCost(netSavedUsd(data))} success />
              </div>
            </ReportSection>
          </>
        ))}
    </ViewPage>
  );
}

// The diagnostics' synchronisation check: every account endpoint called
// with the current token, the counts as chips and the Markdown report to
// read, copy or save.
import { Copy, Download, Loader2 } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { failureText } from '../../lib/exportFile';
import {
  formatSyncDiagnosisReport,
  runSyncDiagnosis,
  saveSyncDiagnosisReport,
  SYNC_DIAGNOSIS_TEXTS as TEXTS,
  type SyncDiagnosis,
} from '../../lib/syncDiagnosis';
import { monoBoxClass, mutedClass, outlineButtonClass } from '../settings/styles';
import { copyText } from './copyText';

const chipClass = (tone: 'success' | 'warning' | 'danger' | 'plain') =>
  'rounded-full px-2.5 py-0.5 font-mono text-xs ' +
  {
    success: 'bg-orva-success/15 text-orva-success',
    warning: 'bg-orva-warning/15 text-orva-warning',
    danger: 'bg-orva-danger/15 text-orva-danger',
    plain: 'bg-orva-light-border/60 text-orva-light-text dark:bg-orva-dark-border dark:text-orva-dark-text',
  }[tone];

function Chips({ diagnosis }: { diagnosis: SyncDiagnosis }) {
  const s = diagnosis.summary;
  const counted: [number, string, 'warning' | 'danger'][] = [
    [s.unauthorized, TEXTS.unauthorizedChip, 'danger'],
    [s.notFound, TEXTS.notFoundChip, 'warning'],
    [s.serverError, TEXTS.serverErrorChip, 'danger'],
    [s.networkError, TEXTS.networkErrorChip, 'danger'],
  ];
  return (
    <div className="flex flex-wrap gap-2" data-testid="sync-diagnosis-chips">
      <span className={chipClass('plain')}>{diagnosis.hasToken ? TEXTS.tokenChip(diagnosis.tokenLength) : TEXTS.tokenMissingChip}</span>
      <span className={chipClass('success')}>{String(s.ok) + TEXTS.okChip}</span>
      {counted
        .filter(([n]) => n > 0)
        .map(([n, suffix, tone]) => (
          <span key={suffix} className={chipClass(tone)}>
            {String(n) + suffix}
          </span>
        ))}
    </div>
  );
}

export function SyncDiagnosisTool() {
  const { t } = useTranslation();
  const [running, setRunning] = useState(false);
  const [diagnosis, setDiagnosis] = useState<SyncDiagnosis | null>(null);
  const [report, setReport] = useState<string | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const busy = useRef(false);

  const run = async () => {
    if (busy.current) return;
    busy.current = true;
    setRunning(true);
    setSaveError(null);
    try {
      const d = await runSyncDiagnosis();
      setDiagnosis(d);
      setReport(formatSyncDiagnosisReport(d));
    } catch (e) {
      setDiagnosis(null);
      setReport(TEXTS.failedPrefix + failureText(e));
    } finally {
      busy.current = false;
      setRunning(false);
    }
  };

  const saveReport = async (text: string) => {
    setSaveError(null);
    const outcome = await saveSyncDiagnosisReport(text);
    if (outcome.status === 'failed') setSaveError(outcome.error);
  };

  return (
    <div className="flex flex-col gap-3" data-testid="sync-diagnosis">
      <div className="flex flex-wrap items-center gap-3">
        <button type="button" className={outlineButtonClass} disabled={running} onClick={() => void run()} data-testid="sync-diagnosis-run">
          {running && <Loader2 size={14} className="animate-spin" aria-hidden />}
          {running ? TEXTS.running : TEXTS.run}
        </button>
        <span className={`text-xs ${mutedClass}`}>{TEXTS.hint}</span>
      </div>
      {diagnosis && <Chips diagnosis={diagnosis} />}
      {report !== null && (
        <>
          <pre data-testid="sync-diagnosis-report" className={`${monoBoxClass} custom-scroll max-h-[24rem] overflow-auto`}>
            {report}
          </pre>
          <div className="flex flex-wrap gap-2">
            <button type="button" className={outlineButtonClass} onClick={() => copyText(report)} data-testid="sync-diagnosis-copy">
              <Copy size={14} aria-hidden />
              {TEXTS.copy}
            </button>
            <button type="button" className={outlineButtonClass} onClick={() => void saveReport(report)} data-testid="sync-diagnosis-save">
              <Download size={14} aria-hidden />
              {TEXTS.saveMarkdown}
            </button>
          </div>
          {saveError !== null && (
            <p role="alert" data-testid="sync-diagnosis-save-error" className="text-sm text-orva-danger">
              {t('common.errorPrefix') + saveError}
            </p>
          )}
        </>
      )}
    </div>
  );
}

// The lab (route /lab): pick a test, read what it does and may cost, choose
// the model it bills against, run it and watch its log, cancel it, read the
// verdict, chart and metrics, read the exact source of a built-in test,
// export the run as JSON and see the test's recent runs.
//
// The run lives in the lab store (ui/lab/labRun.ts), not in this view: it
// goes on while the user is elsewhere, Cancel reaches it from a view opened
// later, and its outcome shows on return. The outcome shows only beside the
// test it belongs to, so a run's result is never read, or exported, as
// another test's.
import { Code, Download, FlaskConical, Info, Loader2, Play, Square, CircleCheck, CircleX } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useCurrency } from '../../hooks/useCurrency';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { getBuiltInTest } from '../../lab/builtInTests';
import { startLabRun } from '../../lab/labRun';
import { failureText, saveJsonFile, showErrorAlert } from '../../lib/exportFile';
import { getLabTests, listRecentRuns } from '../../lib/labTestService';
import type { LabRunOutcome, LabRunSummary, LabTestDefinition } from '../../lib/labTypes';
import { useLabStore } from '../../store/labStore';
import { useModelStore } from '../../store/modelStore';
import { useSettingsStore } from '../../store/settingsStore';
import { formatMetricValue, formatSeconds, labRunExport, overrideModels } from './labFigures';
import { LabModelOverride } from './LabModelOverride';
import { LabRunChart } from './LabRunChart';
import { LabRunHistory } from './LabRunHistory';
import { LabRunOutput } from './LabRunOutput';
import { LabRunProgress } from './LabRunProgress';
import { LabSourceViewer, type SourceTab } from './LabSourceViewer';
import { LabTestPicker } from './LabTestPicker';

const muted = 'text-orva-light-muted dark:text-orva-dark-muted';
const card = 'rounded-lg border border-orva-light-border bg-orva-light-surface p-4 dark:border-orva-dark-border dark:bg-orva-dark-surface';
/** Texts the same in every language. */
const COST_PREFIX = ': ~';
const NOTE_SEPARATOR = '— ';
const DURATION_SEPARATOR = '· ';
const LABEL_END = ':';
const RUN_LABEL_SEPARATOR = ' — ';
/** How many stored runs the history shows. */
const HISTORY_LENGTH = 5;

export function LabView() {
  const { t, language } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const theme = useSettingsStore((s) => s.theme);
  const apiMode = useSettingsStore((s) => s.apiMode);
  const providerKeys = useSettingsStore((s) => s.providerKeys);
  const storeModels = useModelStore((s) => s.models);
  const selectedTestId = useLabStore((s) => s.selectedTestId);
  const isRunning = useLabStore((s) => s.isRunning);
  const outcome = useLabStore((s) => s.outcome);
  const runTestId = useLabStore((s) => s.runTestId);

  const [tests, setTests] = useState<LabTestDefinition[]>([]);
  // The language and selection the last load was for: a change shows the
  // loader from its first frame on, never the page of the one before.
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  const [history, setHistory] = useState<LabRunSummary[]>([]);
  const [sourceOpen, setSourceOpen] = useState(false);
  const [sourceTab, setSourceTab] = useState<SourceTab>('test');
  const [modelOverride, setModelOverride] = useState('');

  // The definitions, again whenever the language or the selection changes; a
  // failing load keeps the list the view had.
  const loadKey = `${language}\n${selectedTestId ?? ''}`;
  const loading = loadedFor !== loadKey;
  useEffect(() => {
    let current = true;
    getLabTests(language)
      .then((list) => {
        if (!current) return;
        setTests(list);
        const store = useLabStore.getState();
        if (store.selectedTestId === null && list.length > 0) store.setSelectedTestId(list[0]!.id);
      })
      .catch(() => undefined)
      .finally(() => {
        if (current) setLoadedFor(loadKey);
      });
    return () => {
      current = false;
    };
  }, [language, selectedTestId, loadKey]);

  const shown = tests.find((d) => d.id === selectedTestId) ?? tests[0];
  const shownId = shown?.id;
  const builtIn = shownId ? getBuiltInTest(shownId) : undefined;
  // The finished run of the shown test, if any.
  const finished: LabRunOutcome | null = !isRunning && outcome && runTestId === shownId ? outcome : null;

  useEffect(() => {
    setSourceOpen(false);
    setSourceTab('test');
  }, [shownId]);

  // The history of the shown test, again whenever a run's outcome arrives.
  useEffect(() => {
    if (!shownId) return undefined;
    let current = true;
    listRecentRuns(shownId, HISTORY_LENGTH)
      .then((runs) => current && setHistory(runs))
      .catch(() => current && setHistory([]));
    return () => {
      current = false;
    };
  }, [shownId, outcome]);

  const models = useMemo(
    () => overrideModels(useModelStore.getState().getAvailableModels(), new Intl.Collator(formattingLocale(language))),
    [storeModels, apiMode, providerKeys, language],
  );

  if (loading) {
    return (
      <section data-testid="lab-view" aria-busy="true" className="flex h-full items-center justify-center">
        <Loader2 data-testid="lab-loading" size={28} aria-hidden className="animate-spin text-orva-accent" />
      </section>
    );
  }
  if (!shown) {
    return (
      <section data-testid="lab-view" className="flex h-full items-center justify-center p-8">
        <p data-testid="lab-no-tests" className={`text-sm ${muted}`}>
          {t('lab.noTests')}
        </p>
      </section>
    );
  }

  const live = builtIn?.meta.hitsLiveApi === true;
  const cost = live && builtIn.meta.estimatedCostUsd > 0 ? builtIn.meta.estimatedCostUsd : null;
  const verdict = finished ? (language === 'nb' && finished.verdictNb ? finished.verdictNb : (finished.verdict ?? '')) : '';
  const locale = formattingLocale(language);
  const runLabel = t('lab.runTest') + RUN_LABEL_SEPARATOR + shown.name;

  const run = () => {
    if (useLabStore.getState().isRunning) return;
    void startLabRun(shown, modelOverride, t('common.errorPrefix'));
  };
  const exportRun = async () => {
    if (!finished) return;
    const file = labRunExport(shown, finished, new Date());
    try {
      await saveJsonFile(file.name, file.text);
    } catch (e) {
      console.warn('[LabView] export failed:', e);
      await showErrorAlert(t('common.errorPrefix') + failureText(e)).catch(() => undefined);
    }
  };

  return (
    <section data-testid="lab-view" className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-8">
        <header className="flex flex-col gap-2">
          <h1 className="flex items-center gap-2 text-xl font-semibold">
            <FlaskConical size={22} aria-hidden className="text-orva-accent" />
            {t('lab.title')}
          </h1>
          <p className={`text-sm ${muted}`}>{t('lab.intro')}</p>
          <p className="flex items-start gap-2 rounded-md border border-orva-accent/30 bg-orva-accent/10 px-3 py-2 text-sm">
            <Info size={16} aria-hidden className="mt-0.5 shrink-0 text-orva-accent" />
            <span>{t('lab.helpHint')}</span>
          </p>
        </header>

        <LabTestPicker tests={tests} shown={shown} onSelect={(id) => useLabStore.getState().setSelectedTestId(id)} />

        <div data-testid="lab-details" className={`${card} flex flex-col gap-3 text-sm`}>
          <p>{shown.summary}</p>
          <div className="flex flex-col gap-1">
            <h2 className={`text-xs font-semibold tracking-wide uppercase ${muted}`}>{t('lab.detailsLabel')}</h2>
            <p className="whitespace-pre-line">{shown.details}</p>
          </div>
          {(shown.whatItMeasures || shown.prerequisites) && (
            <div className="grid gap-3 sm:grid-cols-2">
              {shown.whatItMeasures && (
                <div className="flex flex-col gap-1">
                  <h3 className={`text-xs font-semibold tracking-wide uppercase ${muted}`}>{t('lab.measuresLabel')}</h3>
                  <p>{shown.whatItMeasures}</p>
                </div>
              )}
              {shown.prerequisites && (
                <div className="flex flex-col gap-1">
                  <h3 className={`text-xs font-semibold tracking-wide uppercase ${muted}`}>{t('lab.prereqLabel')}</h3>
                  <p>{shown.prerequisites}</p>
                </div>
              )}
            </div>
          )}
        </div>

        {cost !== null && (
          <p
            data-testid="lab-cost"
            className="flex items-start gap-2 rounded-md border border-orva-warning/40 bg-orva-warning/10 px-3 py-2 text-sm"
          >
            <Info size={16} aria-hidden className="mt-0.5 shrink-0 text-orva-warning" />
            <span>
              <span className="font-medium">
                {t('lab.costEstimateLabel')}
                {COST_PREFIX}
                {formatCostPrecise(cost)}
              </span>{' '}
              <span className={muted}>
                {NOTE_SEPARATOR}
                {t('lab.costEstimateNote')}
              </span>
            </span>
          </p>
        )}

        {live && models.length > 0 && (
          <div data-testid="lab-override" className="flex flex-col gap-1.5">
            <LabModelOverride models={models} value={modelOverride} onChange={setModelOverride} disabled={isRunning} />
            <p className={`text-xs ${muted}`}>{t('lab.modelOverrideHint')}</p>
          </div>
        )}

        <div className="sticky-actions flex flex-wrap items-center gap-2 py-3">
          {isRunning ? (
            <>
              <button
                type="button"
                data-testid="lab-cancel"
                onClick={() => useLabStore.getState().cancelRun()}
                className="inline-flex items-center gap-2 rounded-md bg-orva-danger px-3 py-2 text-sm font-medium text-white hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-danger"
              >
                <Square size={14} aria-hidden />
                {t('lab.cancel')}
              </button>
              <span data-testid="lab-running" role="status" className={`inline-flex items-center gap-2 text-sm ${muted}`}>
                <Loader2 size={16} aria-hidden className="animate-spin" />
                {t('lab.running')}
              </span>
              <LabRunProgress />
            </>
          ) : (
            <button
              type="button"
              data-testid="lab-run"
              aria-label={runLabel}
              onClick={run}
              className="inline-flex items-center gap-2 rounded-md fill-accent-button px-3 py-2 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent"
            >
              <Play size={14} aria-hidden />
              {t('lab.runTest')}
            </button>
          )}
          {builtIn && (
            <button
              type="button"
              data-testid="lab-source-toggle"
              aria-expanded={sourceOpen}
              title={t('lab.viewSourceHelp')}
              onClick={() => setSourceOpen((o) => !o)}
              className="inline-flex items-center gap-2 rounded-md border border-orva-light-border px-3 py-2 text-sm hover:border-orva-accent focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent dark:border-orva-dark-border"
            >
              <Code size={14} aria-hidden />
              {t(sourceOpen ? 'lab.hideSource' : 'lab.viewSource')}
            </button>
          )}
          {finished && (
            <>
              <button
                type="button"
                data-testid="lab-export"
                onClick={() => void exportRun()}
                className="inline-flex items-center gap-2 rounded-md border border-orva-light-border px-3 py-2 text-sm hover:border-orva-accent focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent dark:border-orva-dark-border"
              >
                <Download size={14} aria-hidden />
                {t('lab.exportJson')}
              </button>
              <span
                data-testid="lab-status"
                data-ok={finished.ok}
                className={`ml-auto inline-flex items-center gap-1.5 text-sm font-medium ${finished.ok ? 'text-orva-success' : 'text-orva-danger'}`}
              >
                {finished.ok ? <CircleCheck size={16} aria-hidden /> : <CircleX size={16} aria-hidden />}
                {t(finished.ok ? 'lab.statusOk' : 'lab.statusFailed')}
                {finished.durationMs > 0 && (
                  <span className="font-normal tabular-nums">
                    {DURATION_SEPARATOR}
                    {formatSeconds(finished.durationMs, locale)}
                  </span>
                )}
              </span>
            </>
          )}
        </div>

        {finished && verdict !== '' && (
          <div
            data-testid="lab-verdict"
            className={`rounded-md border px-3 py-2 text-sm ${
              finished.ok ? 'border-orva-success/40 bg-orva-success/10' : 'border-orva-danger/40 bg-orva-danger/10'
            }`}
          >
            <span className={`mr-2 text-xs font-semibold tracking-wide uppercase ${finished.ok ? 'text-orva-success' : 'text-orva-danger'}`}>
              {t('lab.verdict')}
              {LABEL_END}
            </span>
            <span>{verdict}</span>
          </div>
        )}

        {sourceOpen && builtIn && <LabSourceViewer test={builtIn} tab={sourceTab} onTab={setSourceTab} />}

        <LabRunOutput />

        {finished && (finished.chart?.length ?? 0) > 0 && (
          <section className="flex flex-col gap-2">
            <h2 className="text-sm font-semibold">{t('lab.chartLabel')}</h2>
            <LabRunChart points={finished.chart!} theme={theme} />
          </section>
        )}

        {finished && (finished.metrics?.length ?? 0) > 0 && (
          <section className="flex flex-col gap-2">
            <h2 className="text-sm font-semibold">{t('lab.metricsLabel')}</h2>
            <dl data-testid="lab-metrics" className="grid gap-x-6 gap-y-1 text-sm sm:grid-cols-2">
              {finished.metrics!.map((m, i) => (
                <div key={`${m.name}-${i}`} className="flex min-w-0 items-baseline justify-between gap-3 border-b border-orva-light-border py-1 dark:border-orva-dark-border">
                  <dt className={`truncate font-mono text-xs ${muted}`}>{m.name}</dt>
                  <dd className="shrink-0 font-mono text-xs tabular-nums">{formatMetricValue(m.value, m.unit, locale)}</dd>
                </div>
              ))}
            </dl>
          </section>
        )}

        <LabRunHistory runs={history} />
      </div>
    </section>
  );
}

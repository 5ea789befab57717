// The sign-in view: starts the browser sign-in, shows its progress, lets
// the user cancel it, and keeps a trace of what happened for support.
import { ExternalLink } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { invoke } from '../../lib/host/commands';
import { useSettingsStore } from '../../store/settingsStore';
import { OnboardingTitleBar } from './OnboardingTitleBar';
import { appendTraceLine, loadTrace, saveTrace, traceLine } from './signInTrace';

export type SignInPhase = 'idle' | 'opening' | 'awaiting' | 'error';

// The trace box's labels are fixed in every language.
const TRACE_LABELS = { show: 'vis', hide: 'skjul', copy: 'Kopier', clear: 'Tøm' } as const;

const BRAND_LETTER = 'O';

/** The trace: restored when the view opens, each line also logged. */
function useSignInTrace() {
  const [lines, setLines] = useState<string[]>(() => loadTrace());
  const current = useRef(lines);
  const trace = useCallback((text: string) => {
    const line = traceLine(new Date(), text);
    console.warn('[signin-trace]', line);
    current.current = appendTraceLine(current.current, line);
    saveTrace(current.current);
    setLines(current.current);
  }, []);
  const clear = useCallback(() => {
    current.current = [];
    saveTrace([]);
    setLines([]);
  }, []);
  return { lines, trace, clear };
}

function TraceBox({ lines, onClear }: { lines: string[]; onClear: () => void }) {
  const [shown, setShown] = useState(false);
  if (lines.length === 0) return null;
  return (
    <div className="flex w-full flex-col gap-2" data-testid="signin-trace">
      <button
        type="button"
        onClick={() => setShown(!shown)}
        className="self-start font-mono text-[11px] text-orva-light-muted hover:text-orva-light-text dark:text-orva-dark-muted dark:hover:text-orva-dark-text"
      >
        {(shown ? TRACE_LABELS.hide : TRACE_LABELS.show) + ' signin-trace (' + String(lines.length) + ')'}
      </button>
      {shown && (
        <div className="flex flex-col gap-2 rounded-md border border-orva-light-border bg-orva-light-surface p-2 dark:border-orva-dark-border dark:bg-orva-dark-surface">
          <pre className="custom-scroll max-h-64 overflow-auto font-mono text-[10px] leading-relaxed whitespace-pre-wrap">
            {lines.join('\n')}
          </pre>
          <div className="flex gap-2">
            <button
              type="button"
              onClick={() => void navigator.clipboard?.writeText(lines.join('\n')).catch(() => undefined)}
              className="rounded border border-orva-light-border px-2 py-0.5 text-[11px] hover:bg-black/5 dark:border-orva-dark-border dark:hover:bg-white/10"
            >
              {TRACE_LABELS.copy}
            </button>
            <button
              type="button"
              onClick={onClear}
              className="rounded border border-orva-light-border px-2 py-0.5 text-[11px] hover:bg-black/5 dark:border-orva-dark-border dark:hover:bg-white/10"
            >
              {TRACE_LABELS.clear}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

export function OnboardingView() {
  const { t } = useTranslation();
  const connected = useSettingsStore((s) => s.isConnectedToOrvaco);
  const [phase, setPhase] = useState<SignInPhase>('idle');
  const [errorText, setErrorText] = useState('');
  const busy = useRef(false);
  const { lines, trace, clear } = useSignInTrace();

  useEffect(() => {
    trace(`OnboardingView mounted (isConnectedToOrvaco=${String(connected)})`);
    return () => trace('OnboardingView unmounting');
  }, []);

  const cancel = async () => {
    try {
      await invoke('oidc_cancel_callback');
    } catch (e) {
      console.warn('[onboarding] oidc_cancel_callback failed:', e);
    }
    busy.current = false;
    setPhase('idle');
    setErrorText('');
  };

  const waiting = phase === 'opening' || phase === 'awaiting';
  const ctaLabel = phase === 'opening' ? 'onboarding.signingIn' : phase === 'awaiting' ? 'onboarding.awaitingCallback' : 'onboarding.cta';

  return (
    <div data-testid="onboarding-view" data-phase={phase} className="flex h-full flex-col bg-orva-light-bg dark:bg-orva-dark-bg">
      <OnboardingTitleBar windowButtons />
      <div className="custom-scroll flex min-h-0 flex-1 flex-col items-center overflow-y-auto px-6 py-10">
        <div className="my-auto flex w-full max-w-[28rem] flex-col items-center gap-5 text-center">
          <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-orva-accent/10">
            <span className="flex h-8 w-8 items-center justify-center rounded-lg bg-[#00b4d8]/20 text-lg font-bold text-[#00b4d8]">
              {BRAND_LETTER}
            </span>
          </div>
          <div className="flex flex-col gap-1.5">
            <h1 className="text-2xl font-semibold">{t('onboarding.title')}</h1>
            <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('onboarding.subtitle')}</p>
          </div>
          <button
            type="button"
            data-testid="signin-button"
            disabled
            className="w-full rounded-md bg-orva-accent px-4 py-2.5 text-sm font-semibold text-white hover:bg-orva-accent2 disabled:opacity-60"
          >
            {t(ctaLabel)}
          </button>
          {phase === 'awaiting' && (
            <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('onboarding.browserHint')}</p>
          )}
          {waiting && (
            <button type="button" onClick={() => void cancel()} className="text-xs text-orva-accent hover:underline">
              {t('onboarding.cancel')}
            </button>
          )}
          {phase === 'error' && (
            <p role="alert" className="text-sm text-orva-danger">
              {errorText}
            </p>
          )}
          <div className="flex w-full flex-col gap-2 border-t border-orva-light-border pt-5 dark:border-orva-dark-border">
            <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('onboarding.noAccount')}</p>
            <button
              type="button"
              className="inline-flex w-full items-center justify-center gap-2 rounded-md border border-orva-light-border px-4 py-2 text-sm hover:bg-orva-light-surface dark:border-orva-dark-border dark:hover:bg-orva-dark-surface"
            >
              {t('onboarding.createAccount')}
              <ExternalLink size={14} aria-hidden />
            </button>
          </div>
          <TraceBox lines={lines} onClear={clear} />
        </div>
      </div>
      <p className="pb-3 text-center text-[11px] text-orva-light-muted dark:text-orva-dark-muted">{t('common.copyright')}</p>
    </div>
  );
}

// The sign-in view: starts the browser sign-in, shows its progress, lets
// the user cancel it, records the signed-in identity, and keeps a trace of
// what happened for support.
import { ExternalLink, ShieldAlert } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { applyProfile } from '../../hooks/applyProfile';
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import { fetchOrvaKey, fetchProfile } from '../../lib/accountProfile';
import { logAuditEvent } from '../../lib/auditService';
import { getIdTokenClaims, login, logout, startSilentRenewTimer } from '../../lib/authService';
import { invoke } from '../../lib/host/commands';
import { getCurrentWindow } from '../../lib/host/window';
import { hydrateSecretsFromKeychain, saveOrvaApiKey } from '../../lib/secrets';
import { writeSignInIdentity } from '../../lib/signInIdentity';
import { withinTimeLimit } from '../../lib/timeLimit';
import { ORVACO_PATHS, openExternalUrl } from '../../lib/urls';
import { useKnowledgeStore } from '../../store/knowledgeStore';
import { useSettingsStore } from '../../store/settingsStore';
import { OnboardingTitleBar } from './OnboardingTitleBar';
import { failureMessage, isSignInCancelled, signInErrorKey } from './signInErrors';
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

/** The limit of each background call after a sign-in. */
export const AFTER_SIGN_IN_CALL_LIMIT_MS = 10_000;

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** Brings the window back in front after the browser had it. */
async function focusOvdWindow(): Promise<void> {
  const win = getCurrentWindow();
  await win.unminimize().catch(() => undefined);
  try {
    await win.setFocus();
  } catch (e) {
    console.warn('[onboarding] focus OVD window failed:', e);
  }
}

/** What follows a sign-in without holding it up: stores, audit, proxy key, profile. */
function afterSignIn(): void {
  void useKnowledgeStore
    .getState()
    .loadDocuments()
    .catch((e: unknown) => console.warn('[onboarding] store reload failed:', e));
  void logAuditEvent('auth', 'auth.login.success').catch(() => undefined);
  const keyTimeout = 'fetchOrvaKey timeout';
  void withinTimeLimit(fetchOrvaKey(), AFTER_SIGN_IN_CALL_LIMIT_MS, keyTimeout).then(
    (key) => {
      if (key) saveOrvaApiKey(key);
      else console.warn('[onboarding] No ORVA key returned within 10s — user must set manually');
    },
    (e: unknown) => {
      if (failureMessage(e) === keyTimeout) console.warn('[onboarding] No ORVA key returned within 10s — user must set manually');
      else console.warn('[onboarding] fetchOrvaKey failed:', e);
    },
  );
  void withinTimeLimit(fetchProfile(), AFTER_SIGN_IN_CALL_LIMIT_MS, 'fetchProfile timeout').then(
    (profile) => {
      if (profile) applyProfile(profile, useSettingsStore.getState());
    },
    (e: unknown) => console.warn('[onboarding] preferredLanguage fetch failed:', e),
  );
}

export function OnboardingView() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const connected = useSettingsStore((s) => s.isConnectedToOrvaco);
  const sessionEnded = useSettingsStore((s) => s.sessionEnded);
  const [phase, setPhase] = useState<SignInPhase>('idle');
  const [errorKey, setErrorKey] = useState<TranslationKey | null>(null);
  // A sign-in is running: a second click does nothing.
  const signingIn = useRef(false);
  // The host's loopback wait has not answered yet (also after a cancel): a
  // new sign-in would find the port still bound, so the button waits.
  const [waitPending, setWaitPending] = useState(false);
  const { lines, trace, clear } = useSignInTrace();

  useEffect(() => {
    trace(`OnboardingView mounted (isConnectedToOrvaco=${String(connected)})`);
    return () => trace('OnboardingView unmounting');
  }, []);

  // Signed in (here, or already when the view opens): on to the welcome or the chat.
  useEffect(() => {
    if (!connected) return;
    const welcomed = useSettingsStore.getState().welcomeCompleted;
    const target = welcomed ? '/chat' : '/welcome';
    trace(`useEffect navigate ${target} (isConnectedToOrvaco=true, welcomeCompleted=${String(welcomed)})`);
    navigate(target, { replace: true });
  }, [connected]);

  const fail = (key: TranslationKey) => {
    setErrorKey(key);
    setPhase('error');
  };

  const handleSignIn = async () => {
    if (signingIn.current) return;
    signingIn.current = true;
    setErrorKey(null);
    useSettingsStore.getState().setSessionEnded(false);
    setPhase('opening');
    try {
      trace('handleSignIn START — clearing previous trace');
      clear();
      trace('handleSignIn START — phase=opening');
      let sub = '';
      let email = '';
      try {
        setPhase('awaiting');
        trace('phase=awaiting → calling login()');
        setWaitPending(true);
        try {
          await login();
        } finally {
          setWaitPending(false);
        }
        trace('login() resolved — tokens persisted to keychain');
        await focusOvdWindow();
        trace('focusOvdWindow done');
        const claims = await getIdTokenClaims();
        sub = text(claims?.sub);
        trace(`getIdTokenClaims done — sub=${sub ? sub.slice(0, 12) : 'NULL'}`);
        email = text(claims?.email) || text(claims?.preferred_username);
      } catch (e) {
        const message = failureMessage(e);
        trace(`CATCH: ${message.slice(0, 120)}`);
        console.error('[onboarding] Sign-in failed:', e);
        if (isSignInCancelled(message)) {
          setPhase('idle');
          setErrorKey(null);
        } else {
          fail(signInErrorKey(message));
        }
        return;
      }
      if (!sub) {
        trace('ABORT: id_token missing sub claim');
        console.error('[onboarding] id_token missing sub claim — aborting sign-in');
        // Not signed in after all: the next start must not find the tokens.
        await logout().catch(() => undefined);
        fail('onboarding.error');
        return;
      }
      trace('writing USER_ID/USER_EMAIL to SQLite');
      try {
        await writeSignInIdentity(sub, email);
      } catch (e) {
        trace(`ABORT: SQLite write failed — ${failureMessage(e)}`);
        console.error('[onboarding] SQLite identity write failed:', e);
        await logout().catch(() => undefined);
        fail('onboarding.errorDbWrite');
        return;
      }
      trace('SQLite USER_ID/USER_EMAIL written + verified');
      const s = useSettingsStore.getState();
      s.setConnectedToOrvaco(true);
      trace('setConnectedToOrvaco(true) called');
      if (email) s.setUserEmail(email);
      try {
        await hydrateSecretsFromKeychain();
        trace('hydrateSecretsFromKeychain completed');
      } catch (e) {
        console.warn('[onboarding] hydrateSecretsFromKeychain failed:', e);
      }
      startSilentRenewTimer();
      navigate(useSettingsStore.getState().welcomeCompleted ? '/chat' : '/welcome', { replace: true });
      trace('finishOnboarding() returned — navigate(/chat) fired');
      afterSignIn();
    } finally {
      trace('handleSignIn FINALLY (signingInRef = false)');
      signingIn.current = false;
    }
  };

  const cancel = async () => {
    try {
      await invoke('oidc_cancel_callback');
    } catch (e) {
      console.warn('[onboarding] oidc_cancel_callback failed:', e);
    }
    signingIn.current = false;
    setPhase('idle');
    setErrorKey(null);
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
          {sessionEnded && (
            <p
              role="status"
              data-testid="signin-session-ended"
              className="flex w-full items-start gap-2 rounded-md border border-orva-warning/30 bg-orva-warning/10 px-3 py-2 text-left text-sm"
            >
              <ShieldAlert size={16} aria-hidden className="mt-0.5 shrink-0 text-orva-warning" />
              <span>{t('onboarding.sessionEnded')}</span>
            </p>
          )}
          <button
            type="button"
            data-testid="signin-button"
            disabled={waiting || waitPending}
            onClick={() => void handleSignIn()}
            className="w-full rounded-md fill-accent-button px-4 py-2.5 text-sm font-semibold disabled:opacity-60"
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
          {phase === 'error' && errorKey && (
            <p role="alert" className="text-sm text-orva-danger">
              {t(errorKey)}
            </p>
          )}
          <div className="flex w-full flex-col gap-2 border-t border-orva-light-border pt-5 dark:border-orva-dark-border">
            <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('onboarding.noAccount')}</p>
            <button
              type="button"
              data-testid="create-account"
              onClick={() => void openExternalUrl(ORVACO_PATHS.register)}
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

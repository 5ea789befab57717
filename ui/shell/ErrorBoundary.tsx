// The last line of defence: an error thrown while rendering anything below
// replaces the whole interface with an error screen from which the user can
// render again or reload the page. The screen speaks in the interface's
// language; the error's own text waits behind a details toggle.
import { AlertTriangle, ChevronDown, ChevronRight } from 'lucide-react';
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { translate, type TranslationKey } from '../i18n/translations';
import { useSettingsStore } from '../store/settingsStore';
import { readInitialLanguage } from './storedAppearance';

interface State {
  error: Error | null;
  /** The error's own message is shown. */
  detailsOpen: boolean;
}

/** The interface language as it is now; the stored entry's when the store cannot be read. */
function currentLanguage(): string {
  try {
    return useSettingsStore.getState().language;
  } catch {
    return readInitialLanguage();
  }
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, detailsOpen: false };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)), detailsOpen: false };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error('[ErrorBoundary]', error, info.componentStack);
  }

  render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    const language = currentLanguage();
    const t = (key: TranslationKey) => translate(language, key);
    return (
      <div
        role="alert"
        data-testid="error-screen"
        className="flex h-full items-center justify-center bg-orva-light-bg p-6 text-orva-light-text dark:bg-orva-dark-bg dark:text-orva-dark-text"
      >
        <div className="flex w-full max-w-lg flex-col items-center gap-4 text-center">
          <AlertTriangle size={40} className="text-orva-warning" aria-hidden />
          <h1 className="text-lg font-semibold">{t('menu.errorTitle')}</h1>
          <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('menu.errorBody')}</p>
          {error.message && (
            // The engine's message is for whoever reports the fault, not the
            // screen's reader: folded away until asked for.
            <div className="flex w-full flex-col items-center gap-2">
              <button
                type="button"
                aria-expanded={this.state.detailsOpen}
                aria-controls="error-details"
                className="inline-flex items-center gap-1 text-xs text-orva-light-muted hover:underline dark:text-orva-dark-muted"
                onClick={() => this.setState((s) => ({ detailsOpen: !s.detailsOpen }))}
              >
                {this.state.detailsOpen ? <ChevronDown size={14} aria-hidden /> : <ChevronRight size={14} aria-hidden />}
                {t('menu.errorDetails')}
              </button>
              {this.state.detailsOpen && (
                <pre
                  id="error-details"
                  className="custom-scroll max-h-40 w-full overflow-auto rounded-md border border-orva-light-border bg-orva-light-surface p-3 text-left font-mono text-xs whitespace-pre-wrap dark:border-orva-dark-border dark:bg-orva-dark-surface"
                >
                  {error.message}
                </pre>
              )}
            </div>
          )}
          <div className="flex gap-3">
            <button
              type="button"
              className="rounded-md border border-orva-light-border px-4 py-2 text-sm hover:bg-orva-light-surface dark:border-orva-dark-border dark:hover:bg-orva-dark-surface"
              onClick={() => this.setState({ error: null, detailsOpen: false })}
            >
              {t('menu.errorTryAgain')}
            </button>
            <button
              type="button"
              className="rounded-md fill-accent-button px-4 py-2 text-sm font-medium"
              onClick={() => window.location.reload()}
            >
              {t('menu.errorReload')}
            </button>
          </div>
        </div>
      </div>
    );
  }
}

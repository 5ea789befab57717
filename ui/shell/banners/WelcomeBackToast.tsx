// Greets a returning user once per start, bottom right, for a few seconds.
import { X } from 'lucide-react';
import { useEffect } from 'react';
import { useCurrency } from '../../hooks/useCurrency';
import { useTranslation } from '../../i18n/useTranslation';
import { useSettingsStore } from '../../store/settingsStore';
import { welcomeName } from './welcomeName';

export const WELCOME_BACK_TOAST_MS = 4000;

/** The waving hand before the greeting; not text to translate. */
const WAVING_HAND = '\u{1F44B}';

export function WelcomeBackToast() {
  const { t } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const pending = useSettingsStore((s) => s.welcomeBackPending);
  const setPending = useSettingsStore((s) => s.setWelcomeBackPending);
  const userName = useSettingsStore((s) => s.userName);
  const userEmail = useSettingsStore((s) => s.userEmail);
  const creditBalance = useSettingsStore((s) => s.creditBalance);
  const balanceKnown = useSettingsStore((s) => s.creditBalanceKnown);
  useEffect(() => {
    if (!pending) return undefined;
    const timer = setTimeout(() => setPending(false), WELCOME_BACK_TOAST_MS);
    return () => clearTimeout(timer);
  }, [pending, setPending]);
  if (!pending) return null;
  const name = welcomeName(userName, userEmail);
  const greeting = name ? t('welcome.backWithName').replace('{name}', name) : t('welcome.back');
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="welcome-back-toast"
      className="fixed right-4 bottom-12 z-40 flex max-w-xs items-start gap-3 rounded-lg border border-orva-light-border bg-orva-light-surface p-3 shadow-lg dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <span aria-hidden className="text-xl leading-none">
        {WAVING_HAND}
      </span>
      <div className="min-w-0 flex-1">
        <p className="text-sm font-semibold">{greeting}</p>
        {/* No amount until one has been read: 0 would pass for the balance. */}
        {balanceKnown && (
          <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">
            {t('welcome.balance').replace('{amount}', formatCostPrecise(creditBalance))}
          </p>
        )}
      </div>
      <button
        type="button"
        aria-label={t('welcome.dismiss')}
        title={t('welcome.dismiss')}
        onClick={() => setPending(false)}
        className="rounded p-0.5 text-orva-light-muted hover:text-orva-light-text dark:text-orva-dark-muted dark:hover:text-orva-dark-text"
      >
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}

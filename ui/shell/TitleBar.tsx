// The frame's title bar, 36 px high: brand, back, the drag region, the
// balance with its refresh, the legal notice and the window's buttons.
import { ArrowLeft, CircleHelp, LogOut, Minus, Moon, RefreshCw, Square, Sun, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { useCurrency } from '../hooks/useCurrency';
import { useRequestLogout } from '../hooks/useLogout';
import { useSyncFrequencyRefresh } from '../hooks/useSyncFrequencyRefresh';
import { useTranslation } from '../i18n/useTranslation';
import { runWindowOperation } from '../lib/windowOperation';
import { useHelpPanelStore } from '../store/helpPanelStore';
import { useSettingsStore } from '../store/settingsStore';
import { balanceTone, type BalanceTone } from './balanceTone';
import { PRODUCT_NAME } from './brand';
import { BrandBadge } from './BrandBadge';
import { LANGUAGE_SHORT_LABELS } from './languageLabels';
import { useBalanceRefresh } from './useBalanceRefresh';
import { useBillingThresholds } from './useBillingFacts';

const LABEL_END = ':';
const REFRESH_FAILED_MARK = '!';
/** What the pill shows while no balance has been read: not a figure the user could take for the balance. */
const UNKNOWN_BALANCE = '—';

const PILL_TONES: Record<BalanceTone, string> = {
  success: 'text-orva-success',
  warning: 'text-orva-warning',
  danger: 'text-orva-danger',
};

const ICON_BUTTON =
  'inline-flex h-7 w-7 shrink-0 items-center justify-center rounded text-orva-light-muted hover:bg-black/5 hover:text-orva-light-text disabled:opacity-40 disabled:hover:bg-transparent dark:text-orva-dark-muted dark:hover:bg-white/10 dark:hover:text-orva-dark-text';

function IconButton({ label, onClick, children, className = '', disabled, testId }: {
  label: string;
  onClick: () => void;
  children: ReactNode;
  className?: string;
  disabled?: boolean;
  testId?: string;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      disabled={disabled}
      data-testid={testId}
      className={`${ICON_BUTTON} ${className}`}
    >
      {children}
    </button>
  );
}

/** Back in this window's history when there is an entry to go back to, else to the chat. */
export function useGoBack(): () => void {
  const navigate = useNavigate();
  return () => {
    const index = (window.history.state as { idx?: number } | null)?.idx ?? 0;
    if (index > 0) navigate(-1);
    else navigate('/chat');
  };
}

export function TitleBar() {
  const { t, language } = useTranslation();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const goBack = useGoBack();
  const { formatCostPrecise } = useCurrency();
  const theme = useSettingsStore((s) => s.theme);
  const toggleTheme = useSettingsStore((s) => s.toggleTheme);
  const setLanguage = useSettingsStore((s) => s.setLanguage);
  const connected = useSettingsStore((s) => s.isConnectedToOrvaco);
  const creditBalance = useSettingsStore((s) => s.creditBalance);
  const balanceKnown = useSettingsStore((s) => s.creditBalanceKnown);
  const totalAvailableUsd = useSettingsStore((s) => s.totalAvailableUsd);
  const toggleHelp = useHelpPanelStore((s) => s.toggleHelp);
  const requestLogout = useRequestLogout();
  const thresholds = useBillingThresholds();
  const { refreshing, refreshFailed, refresh } = useBalanceRefresh();
  const syncFrequency = useSettingsStore((s) => s.syncFrequency);
  useSyncFrequencyRefresh(syncFrequency, () => void refresh());
  const tone = balanceTone(totalAvailableUsd, creditBalance, thresholds);
  const onCreditPage = pathname === '/credit-balance';

  return (
    <header
      data-testid="title-bar"
      className="flex h-9 shrink-0 items-center gap-2 border-b border-orva-light-border bg-orva-light-surface pl-3 dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <div className="flex shrink-0 items-center gap-2" data-ovd-drag-region>
        <BrandBadge />
        <span className="text-sm font-semibold">{PRODUCT_NAME}</span>
      </div>
      {pathname !== '/chat' && (
        <IconButton label={t('common.back')} onClick={goBack} testId="title-back">
          <ArrowLeft size={15} aria-hidden />
        </IconButton>
      )}
      <div className="h-full min-w-8 flex-1" data-ovd-drag-region />
      <div className="flex shrink-0 items-stretch overflow-hidden rounded-md border border-orva-light-border dark:border-orva-dark-border">
        <button
          type="button"
          data-testid="balance-pill"
          title={t('titleBar.balanceTooltip')}
          onClick={() => (onCreditPage ? goBack() : navigate('/credit-balance'))}
          className="flex items-center gap-1.5 px-2.5 py-0.5 text-xs hover:bg-black/5 dark:hover:bg-white/5"
        >
          <span className="text-orva-light-muted dark:text-orva-dark-muted">{t('titleBar.balanceLabel') + LABEL_END}</span>
          {balanceKnown ? (
            <span data-tone={tone} className={`font-mono font-medium ${PILL_TONES[tone]}`}>
              {formatCostPrecise(creditBalance)}
            </span>
          ) : (
            <span
              data-tone="unknown"
              data-testid="balance-unknown"
              title={t('titleBar.balanceUnknown')}
              className="font-mono font-medium text-orva-light-muted dark:text-orva-dark-muted"
            >
              <span aria-hidden>{UNKNOWN_BALANCE}</span>
              <span className="sr-only">{t('titleBar.balanceUnknown')}</span>
            </span>
          )}
          {balanceKnown && refreshFailed && (
            <span className="font-bold text-orva-warning" title={t('titleBar.balanceRefreshFailed')}>
              {REFRESH_FAILED_MARK}
            </span>
          )}
        </button>
        <button
          type="button"
          data-testid="balance-refresh"
          aria-label={t('titleBar.balanceRefresh')}
          title={t('titleBar.balanceRefresh')}
          disabled={refreshing || !connected}
          onClick={() => void refresh()}
          className="flex items-center border-l border-orva-light-border px-1.5 text-orva-light-muted hover:bg-black/5 disabled:opacity-40 dark:border-orva-dark-border dark:text-orva-dark-muted dark:hover:bg-white/5"
        >
          <RefreshCw size={13} aria-hidden className={refreshing ? 'animate-spin' : ''} />
        </button>
      </div>
      <span
        data-ovd-drag-region
        className="hidden max-w-56 shrink truncate px-2 text-[11px] text-orva-light-muted lg:inline dark:text-orva-dark-muted"
      >
        {t('common.copyright')}
      </span>
      <div className="flex shrink-0 items-center gap-0.5">
        <IconButton label={t('pageHelp.buttonTooltip')} onClick={toggleHelp} testId="title-help">
          <CircleHelp size={15} aria-hidden />
        </IconButton>
        <IconButton label={t('nav.logout')} onClick={requestLogout} testId="title-logout">
          <LogOut size={15} aria-hidden />
        </IconButton>
        <IconButton
          label={t(theme === 'dark' ? 'settings.lightMode' : 'settings.darkMode')}
          onClick={toggleTheme}
          testId="theme-switch"
        >
          {theme === 'dark' ? <Sun size={15} aria-hidden /> : <Moon size={15} aria-hidden />}
        </IconButton>
        <IconButton
          label={t(language === 'en' ? 'settings.languageNb' : 'settings.languageEn')}
          onClick={() => setLanguage(language === 'en' ? 'nb' : 'en')}
          testId="language-switch"
          className="w-8 font-mono text-[11px] font-semibold"
        >
          {LANGUAGE_SHORT_LABELS[language === 'nb' ? 'nb' : 'en']}
        </IconButton>
      </div>
      <div className="flex h-full shrink-0 items-stretch">
        <button type="button" aria-label={t('titleBar.minimize')} title={t('titleBar.minimize')} onClick={() => void runWindowOperation('minimize')} className="flex w-11 items-center justify-center text-orva-light-muted hover:bg-black/5 dark:text-orva-dark-muted dark:hover:bg-white/10">
          <Minus size={14} aria-hidden />
        </button>
        <button type="button" aria-label={t('titleBar.maximize')} title={t('titleBar.maximize')} onClick={() => void runWindowOperation('toggleMaximize')} className="flex w-11 items-center justify-center text-orva-light-muted hover:bg-black/5 dark:text-orva-dark-muted dark:hover:bg-white/10">
          <Square size={12} aria-hidden />
        </button>
        <button type="button" aria-label={t('titleBar.closeWindow')} title={t('titleBar.closeWindow')} onClick={() => void runWindowOperation('close')} className="flex w-11 items-center justify-center text-orva-light-muted hover:bg-orva-danger hover:text-white dark:text-orva-dark-muted">
          <X size={14} aria-hidden />
        </button>
      </div>
    </header>
  );
}

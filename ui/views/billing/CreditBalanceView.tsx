// The credit-balance page (/credit-balance): the prepaid balance against
// the account's low-balance levels, with buying, the account dashboard, the
// refund and automatic top-up; and what has been spent, from OrvaCo's usage
// history or, when the server cannot answer, from the local record. The
// balance comes from the profile when the page opens and on the refresh
// button; the history reloads by the user's sync frequency.
import { AlertTriangle, CheckCircle2, CreditCard, ExternalLink, Loader2, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { applyProfileCredits } from '../../hooks/applyProfile';
import { useBillingSettings } from '../../hooks/useBillingSettings';
import { useCurrency } from '../../hooks/useCurrency';
import { useSyncFrequencyRefresh } from '../../hooks/useSyncFrequencyRefresh';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { fetchProfile } from '../../lib/accountProfile';
import {
  balanceAlertKind,
  balanceBarPercent,
  balanceLevel,
  balanceLevelTextKey,
  type BalanceLevel,
} from '../../lib/billing/balance';
import { loadCreditHistory, usageSummaryFigures } from '../../lib/billing/creditHistory';
import type { BillingHistory } from '../../lib/dashboardTypes';
import { formatInteger } from '../../lib/format';
import { loadTotalTokensUsed } from '../../lib/persistence';
import { openOrvacoUserLink, ORVACO_PATHS } from '../../lib/urls';
import { useChatStore } from '../../store/chatStore';
import { useSettingsStore } from '../../store/settingsStore';
import { HonestSplitCard } from '../onboarding/HonestSplitCard';
import { AutoTopupSettings } from './AutoTopupSettings';
import { BalanceAlert } from './BalanceAlert';
import { BillingCard } from './BillingCard';
import { BillingFigure } from './BillingFigure';
import { RefundDialog } from './RefundDialog';

/** A figure the page cannot give. */
const NO_FIGURE = '—';

const LEVEL_TEXT: Record<BalanceLevel, string> = {
  critical: 'text-orva-danger',
  low: 'text-orva-warning',
  normal: 'text-orva-success',
};
const LEVEL_BAR: Record<BalanceLevel, string> = {
  critical: 'bg-orva-danger',
  low: 'bg-orva-warning',
  normal: 'bg-orva-success',
};

const mutedText = 'text-orva-light-muted dark:text-orva-dark-muted';
const buttonBase =
  'inline-flex items-center justify-center gap-2 rounded-lg px-4 py-2 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-60';
const secondaryButton = `${buttonBase} border border-orva-light-border hover:bg-orva-light-bg dark:border-orva-dark-border dark:hover:bg-orva-dark-bg`;

export function CreditBalanceView() {
  const { t, language } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const billing = useBillingSettings();
  const balance = useSettingsStore((s) => s.creditBalance);
  const firstPurchaseAt = useSettingsStore((s) => s.firstPurchaseAt);
  const syncFrequency = useSettingsStore((s) => s.syncFrequency);
  const setShowBuyCreditsModal = useSettingsStore((s) => s.setShowBuyCreditsModal);
  const localConversations = useChatStore((s) => s.conversations.length);

  const [history, setHistory] = useState<BillingHistory | null>(null);
  const [syncedAt, setSyncedAt] = useState<Date | null>(null);
  const [loadingUsage, setLoadingUsage] = useState(false);
  const [usageError, setUsageError] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [profileError, setProfileError] = useState(false);
  const [localTokens, setLocalTokens] = useState(0);
  const alive = useRef(true);

  const loadHistory = useCallback(async () => {
    setLoadingUsage(true);
    try {
      const next = await loadCreditHistory();
      if (!alive.current) return;
      if (next) {
        setHistory(next);
        setSyncedAt(new Date());
        setUsageError(false);
      } else {
        setUsageError(true);
      }
    } catch (e) {
      console.warn('[CreditBalance] billing history fetch failed:', e);
      if (alive.current) setUsageError(true);
    } finally {
      if (alive.current) setLoadingUsage(false);
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    loadTotalTokensUsed().then(
      (n) => {
        if (alive.current) setLocalTokens(n);
      },
      () => undefined,
    );
    void loadHistory();
    // Failures are ignored here: the stored balance stays.
    fetchProfile().then(
      (profile) => {
        if (alive.current && profile) applyProfileCredits(profile);
      },
      () => undefined,
    );
    return () => {
      alive.current = false;
    };
  }, [loadHistory]);

  useSyncFrequencyRefresh(syncFrequency, () => void loadHistory());

  const refresh = async () => {
    if (refreshing) return;
    setRefreshing(true);
    setProfileError(false);
    const [profile] = await Promise.allSettled([fetchProfile(), loadHistory()]);
    if (!alive.current) return;
    if (profile.status === 'fulfilled' && profile.value) {
      applyProfileCredits(profile.value);
    } else {
      if (profile.status === 'rejected') console.warn('[CreditBalance] profile refresh failed:', profile.reason);
      setProfileError(true);
    }
    setRefreshing(false);
  };

  const level = balanceLevel(balance, billing.lowBalanceCriticalUsd, billing.lowBalanceWarnUsd);
  const alert = balanceAlertKind(balance, level);

  useEffect(() => {
    if (balance < 0) {
      console.warn(
        `[CreditBalanceView] negative balance ${String(balance)} USD: the account server and the proxy may not have reconciled yet`,
      );
    }
  }, [balance]);

  const figures = usageSummaryFigures(history, localConversations, localTokens);
  const locale = formattingLocale(language);
  const buy = () => setShowBuyCreditsModal(true, 'userInitiated');
  const LevelIcon = level === 'normal' ? CheckCircle2 : AlertTriangle;

  let usageStatus: string | null = null;
  if (history && syncedAt) usageStatus = t('profile.lastSynced') + ': ' + syncedAt.toLocaleTimeString(locale);
  else if (usageError) usageStatus = t('creditBalancePage.localCache');
  else if (loadingUsage) usageStatus = t('creditBalancePage.loadingUsage');

  return (
    <div data-testid="credit-balance-view" className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex max-w-5xl flex-col gap-4 p-6">
        <header className="flex flex-wrap items-center justify-between gap-3">
          <h1 className="text-xl font-semibold tracking-wide uppercase">{t('creditBalancePage.title')}</h1>
          <button type="button" className={secondaryButton} onClick={() => void refresh()} disabled={refreshing} data-testid="refresh-balance">
            <RefreshCw size={14} aria-hidden className={refreshing ? 'animate-spin' : ''} />
            {t('creditBalancePage.refreshBalance')}
          </button>
        </header>

        {profileError && (
          <p role="alert" data-testid="profile-error" className="rounded-lg border border-orva-warning/50 bg-orva-warning/10 px-3 py-2 text-sm text-orva-warning">
            {t('creditBalancePage.profileError')}
          </p>
        )}

        <div className="grid grid-cols-1 items-start gap-4 lg:grid-cols-[3fr_2fr]">
          <div className="flex flex-col gap-4">
            <BillingCard testId="balance-card">
              <div className="flex flex-col gap-1">
                <span className={`text-xs tracking-wide uppercase ${mutedText}`}>{t('creditBalancePage.currentBalance')}</span>
                <span className={`font-mono text-4xl font-semibold ${LEVEL_TEXT[level]}`} data-testid="balance-value" data-level={level}>
                  {formatCostPrecise(balance)}
                </span>
              </div>
              <div
                role="meter"
                aria-label={t('creditBalancePage.currentBalance')}
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={Math.round(balanceBarPercent(balance))}
                className="h-2.5 w-full overflow-hidden rounded-full bg-orva-light-border dark:bg-orva-dark-border"
              >
                <div
                  data-testid="balance-bar"
                  className={`h-full rounded-full ${LEVEL_BAR[level]}`}
                  style={{ width: `${String(balanceBarPercent(balance))}%` }}
                />
              </div>
              <p className={`flex items-center gap-1.5 text-sm font-medium ${LEVEL_TEXT[level]}`} data-testid="balance-level">
                <LevelIcon size={16} aria-hidden className="shrink-0" data-icon={level === 'normal' ? 'check' : 'warning'} />
                {t(balanceLevelTextKey(balance, level))}
              </p>
              {alert && <BalanceAlert kind={alert} onBuy={buy} />}
              {firstPurchaseAt === null && balance > 0 && (
                <p className="rounded-lg border border-orva-accent/30 bg-orva-accent/10 p-3 text-xs" data-testid="bonus-note">
                  {t('buyCredits.loseBonusWarning').replace('{amount}', formatCostPrecise(balance))}
                </p>
              )}
              <div className="flex flex-wrap gap-2">
                <button type="button" onClick={buy} className={`${buttonBase} fill-accent-button font-semibold`}>
                  <CreditCard size={14} aria-hidden />
                  {t('creditBalancePage.buyCredits')}
                </button>
                <button type="button" className={secondaryButton} onClick={() => void openOrvacoUserLink(ORVACO_PATHS.dashboard)}>
                  {t('creditBalancePage.openDashboard')}
                  <ExternalLink size={12} aria-hidden />
                </button>
                <RefundDialog />
              </div>
            </BillingCard>
            <AutoTopupSettings />
            <HonestSplitCard variant="compact" />
          </div>

          <BillingCard testId="usage-summary">
            <div className="flex flex-wrap items-baseline justify-between gap-2">
              <h2 className="text-sm font-semibold">{t('creditBalancePage.usageSummary')}</h2>
              {usageStatus && (
                <span className={`inline-flex items-center gap-1 text-xs ${mutedText}`} data-testid="usage-status">
                  {loadingUsage && !history && <Loader2 size={12} aria-hidden className="animate-spin" />}
                  {usageStatus}
                </span>
              )}
            </div>
            {!history && usageError && (
              <p className="text-xs text-orva-warning" data-testid="usage-error">
                {t('creditBalancePage.usageError')}
              </p>
            )}
            {figures.requests > 0 ? (
              <dl className="grid grid-cols-1 gap-2 sm:grid-cols-3 lg:grid-cols-1">
                <BillingFigure
                  label={t('creditBalancePage.totalSpent')}
                  value={figures.totalSpentUsd === null ? NO_FIGURE : formatCostPrecise(figures.totalSpentUsd)}
                  testId="usage-total-spent"
                  large
                />
                <BillingFigure
                  label={t('creditBalancePage.totalTokensUsed')}
                  value={figures.tokensUsed > 0 ? formatInteger(figures.tokensUsed, locale) : NO_FIGURE}
                  testId="usage-tokens"
                  large
                />
                <BillingFigure
                  label={t('creditBalancePage.avgCostPerChat')}
                  value={figures.avgCostUsd === null ? NO_FIGURE : formatCostPrecise(figures.avgCostUsd)}
                  testId="usage-average"
                  large
                />
              </dl>
            ) : (
              <p className={`text-sm ${mutedText}`} data-testid="usage-empty">
                {t('creditBalancePage.noUsageData')}
              </p>
            )}
            <div className={`flex flex-col gap-1 border-t border-orva-light-border pt-3 text-xs dark:border-orva-dark-border ${mutedText}`}>
              <p>{t('creditBalancePage.creditsExplain')}</p>
              <p>{t('creditBalancePage.syncStatus')}</p>
            </div>
          </BillingCard>
        </div>
      </div>
    </div>
  );
}

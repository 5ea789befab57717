// The account overview (/dashboard): identity, balance with its alert, keys
// and savings, the 30-day chart, the savings of today, this month and the
// last year, this month's cost with and without OrvaCo, the footprint, the
// spend overview and the latest requests. The snapshot and the
// transactions load together when the view opens; afterwards only the
// snapshot reloads, by the sync frequency and at each manual refresh.
import { Cpu, Droplets, Leaf, Loader2, Ruler, Zap } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { getBillingHistory, getDashboardSnapshot, emptyBillingSummary, monthStartDate, todayDate } from '../../lib/dashboardService';
import type { DashboardSnapshot, EnvironmentFootprint, UsageEntry } from '../../lib/dashboardTypes';
import { autoScaleUnit, formatCompactNumber, formatDecimal } from '../../lib/format';
import { useBillingSettings } from '../../hooks/useBillingSettings';
import { useCurrency } from '../../hooks/useCurrency';
import { useManualRefreshListener } from '../../hooks/manualRefresh';
import { useSyncFrequencyRefresh } from '../../hooks/useSyncFrequencyRefresh';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { useSettingsStore } from '../../store/settingsStore';
import { BalanceAlert } from '../billing/BalanceAlert';
import { DashboardStatCard } from './DashboardStatCard';
import { DashboardSummaryCard } from './DashboardSummaryCard';
import { DashboardUsageChart } from './DashboardUsageChart';
import { EnvironmentMetric } from './EnvironmentMetric';
import { PlanUsageBar } from './PlanUsageBar';
import { RecentTransactions } from './RecentTransactions';
import { balanceAlert, balanceSubLine, costComparison, identityLine, usageChartPoints } from './dashboardFigures';

const NO_FOOTPRINT: EnvironmentFootprint = { energyKwh: 0, co2Kg: 0, waterLiters: 0, gpuHours: 0, datacenterAreaM2: 0 };

/** "—" for a key count the server does not give. */
const NO_COUNT = '—';

/** The spend overview's unit, the same word in every language. */
const TOKENS_WORD = 'tokens';

function Section({ title, children, testId }: { title: string; children: ReactNode; testId?: string }) {
  return (
    <section
      data-testid={testId}
      aria-label={title}
      className="flex flex-col gap-3 rounded-xl border border-orva-light-border bg-orva-light-surface p-4 dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <h2 className="text-sm font-semibold">{title}</h2>
      {children}
    </section>
  );
}

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

export function DashboardView() {
  const { t, language } = useTranslation();
  const { formatCostPrecise, isNok } = useCurrency();
  const { lowBalanceCriticalUsd } = useBillingSettings();
  const userName = useSettingsStore((s) => s.userName);
  const creditBalance = useSettingsStore((s) => s.creditBalance);
  const usdToNokRate = useSettingsStore((s) => s.usdToNokRate);
  const firstPurchaseAt = useSettingsStore((s) => s.firstPurchaseAt);
  const apiMode = useSettingsStore((s) => s.apiMode);
  const useProxy = useSettingsStore((s) => s.useProxy);
  const syncFrequency = useSettingsStore((s) => s.syncFrequency);
  const setShowBuyCreditsModal = useSettingsStore((s) => s.setShowBuyCreditsModal);

  const [snapshot, setSnapshot] = useState<DashboardSnapshot | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const [transactions, setTransactions] = useState<UsageEntry[]>([]);
  const [transactionsFailed, setTransactionsFailed] = useState(false);
  const mounted = useRef(true);

  const loadSnapshot = useCallback(async () => {
    setError('');
    try {
      const next = await getDashboardSnapshot();
      if (mounted.current) setSnapshot(next);
    } catch (e) {
      // The last snapshot stays on screen under the error.
      if (mounted.current) setError(errorText(e));
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    const loadTransactions = async () => {
      try {
        const history = await getBillingHistory(monthStartDate(), todayDate(), 10);
        if (!mounted.current) return;
        setTransactionsFailed(history === null);
        setTransactions(history ? history.entries.slice(0, 10) : []);
      } catch {
        if (!mounted.current) return;
        setTransactionsFailed(true);
        setTransactions([]);
      }
    };
    void Promise.all([loadSnapshot(), loadTransactions()]).finally(() => {
      if (mounted.current) setLoading(false);
    });
    return () => {
      mounted.current = false;
    };
  }, [loadSnapshot]);

  const refresh = useCallback(() => void loadSnapshot(), [loadSnapshot]);
  useSyncFrequencyRefresh(syncFrequency, refresh);
  useManualRefreshListener(refresh);

  // The view opens with no snapshot, so the spinner stays until both first
  // loads have ended: a snapshot that arrives first must not show the
  // transactions' empty state while they are still on their way.
  if (loading) {
    return (
      <div data-testid="dashboard-loading" className="flex h-full items-center justify-center">
        <Loader2 size={28} aria-label={t('common.loading')} className="animate-spin text-orva-accent" />
      </div>
    );
  }

  const zero = emptyBillingSummary();
  const month = snapshot?.billing.month ?? zero;
  const today = snapshot?.billing.today ?? zero;
  const total = snapshot?.billing.total ?? zero;
  const environment = snapshot?.environment ?? NO_FOOTPRINT;
  const plan = snapshot?.plan ?? null;
  const employeeCount = plan?.employeeCount ?? 1;
  const keyCount = snapshot?.apiKeyCount ?? null;
  const savingsPct = month.savingsPct;
  // The server's percentage as it sent it (up to 4 decimals), with the language's decimal mark.
  const savingsPctText = formatDecimal(savingsPct, 4, formattingLocale(language));
  const bars = costComparison(month);
  const chartPoints = usageChartPoints(snapshot?.billing.daily30 ?? []);
  const alert = balanceAlert({ apiMode, useProxy, balanceUsd: creditBalance, lowBalanceCriticalUsd });
  const perMonth = `/${t('dashboard.perMonthShort')}`;
  const todayTokens = `${formatCompactNumber(today.tokensUsed)} ${TOKENS_WORD}`;
  const monthTokens = `${formatCompactNumber(month.tokensUsed)} ${TOKENS_WORD} · ${savingsPctText}% ${t('dashboard.savedSuffix')}`;
  const energy = autoScaleUnit(environment.energyKwh, 'kWh');
  const co2 = autoScaleUnit(environment.co2Kg, 'kg');
  const water = autoScaleUnit(environment.waterLiters, 'L');
  const gpu = autoScaleUnit(environment.gpuHours, 'h');
  const area = autoScaleUnit(environment.datacenterAreaM2, 'm²');

  return (
    <div data-testid="dashboard-view" className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex max-w-6xl flex-col gap-4 p-6">
        <header className="flex flex-col gap-1">
          <h1 className="text-xl font-semibold tracking-wide uppercase">{t('dashboard.title')}</h1>
          <p data-testid="dashboard-identity" className="text-sm text-orva-light-muted dark:text-orva-dark-muted">
            {identityLine(
              userName,
              plan?.companyName ?? null,
              plan?.planCode ?? 'free-plan',
              employeeCount,
              t(employeeCount === 1 ? 'dashboard.employeeOne' : 'dashboard.employeeMany'),
            )}
          </p>
        </header>

        {error && (
          <p role="alert" className="rounded-lg border border-orva-danger/40 bg-orva-danger/10 px-3 py-2 text-sm text-orva-danger">
            {t('dashboard.fetchError') + ' ' + error}
          </p>
        )}

        {alert && <BalanceAlert kind={alert} onBuy={() => setShowBuyCreditsModal(true, 'lowBalance')} />}

        <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
          <DashboardSummaryCard
            testId="summary-balance"
            label={t('dashboard.balance')}
            value={formatCostPrecise(creditBalance)}
            subLine={balanceSubLine(creditBalance, { isNok, language: language === 'nb' ? 'nb' : 'en', usdToNokRate })}
            footnote={firstPurchaseAt === null && creditBalance > 0 ? t('dashboard.balanceFreeBonus') : null}
          />
          <DashboardSummaryCard
            testId="summary-keys"
            label={t('dashboard.apiKeys')}
            value={keyCount === null ? NO_COUNT : String(keyCount)}
            footnote={keyCount === null ? t('dashboard.apiKeysHidden') : null}
          />
          <DashboardSummaryCard
            testId="summary-savings"
            label={t('dashboard.savings')}
            value={`${savingsPctText}%`}
            footnote={t('dashboard.savingsThisMonth')}
          />
        </div>

        <div className="flex justify-end">
          <button
            type="button"
            onClick={() => setShowBuyCreditsModal(true, 'userInitiated')}
            className="rounded text-sm font-medium text-orva-accent hover:underline focus-visible:outline-2 focus-visible:outline-orva-accent"
          >
            {t('dashboard.buyCredits')}
          </button>
        </div>

        <Section title={t('dashboard.usageLast30Days')} testId="usage-section">
          {chartPoints.length === 0 ? (
            <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('dashboard.noUsageYet')}</p>
          ) : (
            <DashboardUsageChart points={chartPoints} />
          )}
        </Section>

        <Section title={t('dashboard.yourSavingsSection')} testId="savings-section">
          <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
            <DashboardStatCard
              value={formatCostPrecise(today.customerSavingsUsd)}
              label={t('dashboard.savedToday')}
              trend={today.savingsPct !== 0 ? today.savingsPct : null}
            />
            <DashboardStatCard value={formatCostPrecise(month.customerSavingsUsd)} label={t('dashboard.savedThisMonth')} />
            <DashboardStatCard value={formatCostPrecise(total.customerSavingsUsd)} label={t('dashboard.savedTotal')} />
            <DashboardStatCard value={formatCompactNumber(month.tokensUsed)} label={t('dashboard.tokensThisMonth')} />
          </div>
        </Section>

        <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
          <Section title={t('dashboard.costComparison')} testId="cost-section">
            <PlanUsageBar
              label={t('dashboard.withoutOrvaco')}
              valueText={formatCostPrecise(bars.without.valueUsd) + perMonth}
              widthPct={bars.without.widthPct}
              tone="danger"
            />
            <PlanUsageBar
              label={t('dashboard.withOrvaco')}
              valueText={formatCostPrecise(bars.with.valueUsd) + perMonth}
              widthPct={bars.with.widthPct}
              tone="success"
              note={savingsPct > 0 ? `-${savingsPctText}%` : null}
            />
          </Section>

          <Section title={t('dashboard.spendOverview')} testId="spend-section">
            <div className="grid grid-cols-2 gap-3 text-sm">
              <div className="flex flex-col gap-1">
                <span className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('dashboard.tokensToday')}</span>
                <span className="font-mono">{todayTokens}</span>
                <span className="font-mono text-orva-success">{formatCostPrecise(today.customerSavingsUsd)}</span>
              </div>
              <div className="flex flex-col gap-1">
                <span className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('dashboard.thisMonth')}</span>
                <span className="font-mono">
                  {monthTokens}
                </span>
                <span className="font-mono text-orva-success">
                  {formatCostPrecise(month.customerSavingsUsd) + ' ' + t('dashboard.savedSuffix')}
                </span>
              </div>
            </div>
          </Section>
        </div>

        <Section title={t('dashboard.environmentImpact')} testId="environment-section">
          <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-5">
            <EnvironmentMetric icon={Zap} value={energy.value} unit={energy.unit} label={t('dashboard.energySaved')} />
            <EnvironmentMetric icon={Leaf} value={co2.value} unit={co2.unit} label={t('dashboard.co2Avoided')} />
            <EnvironmentMetric icon={Droplets} value={water.value} unit={water.unit} label={t('dashboard.waterSaved')} />
            <EnvironmentMetric icon={Cpu} value={gpu.value} unit={gpu.unit} label={t('dashboard.gpuHoursSaved')} />
            <EnvironmentMetric icon={Ruler} value={area.value} unit={area.unit} label={t('dashboard.datacenterArea')} />
          </div>
        </Section>

        <Section title={t('dashboard.recentTransactions')} testId="transactions-section">
          <RecentTransactions entries={transactions} failed={transactionsFailed} />
        </Section>
      </div>
    </div>
  );
}

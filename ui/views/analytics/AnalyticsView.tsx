// Token analytics (/analytics): the money and token totals of a period from
// OrvaCo's usage history, with the open conversation's messages standing in
// where the history gives nothing; the server's integrity flags; the scaling
// proof; compression over time and the most active conversations. The
// history is loaded when the view opens and at each change of period; a
// reply that arrives after the period changed again is dropped.
import { useEffect, useMemo, useRef, useState } from 'react';
import { getBillingHistory } from '../../lib/dashboardService';
import type { BillingHistory } from '../../lib/dashboardTypes';
import { formattingLocale } from '../../i18n/locale';
import type { TranslationKey } from '../../i18n/translations';
import { useCurrency } from '../../hooks/useCurrency';
import { useTranslation } from '../../i18n/useTranslation';
import { useChatStore } from '../../store/chatStore';
import { AnalyticsCard } from './AnalyticsCard';
import {
  ANALYTICS_PERIODS,
  analyticsTotals,
  averageRecall,
  compressionOverTime,
  messagesOfPeriod,
  periodRange,
  topConversations,
  type AnalyticsPeriod,
} from './analyticsFigures';
import { CompressionOverTimeChart } from './CompressionOverTimeChart';
import { ScalingProofChart } from './ScalingProofChart';
import { TopConversationsChart } from './TopConversationsChart';

const PERIOD_LABELS: Record<AnalyticsPeriod, TranslationKey> = {
  '7d': 'analytics.period7d',
  '30d': 'analytics.period30d',
  all: 'analytics.periodAll',
};

export function AnalyticsView() {
  const { t, language } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const messages = useChatStore((s) => s.messages);
  const conversations = useChatStore((s) => s.conversations);
  const memoryPoints = useChatStore((s) => s.memoryPoints);

  const [period, setPeriod] = useState<AnalyticsPeriod>('all');
  const [history, setHistory] = useState<BillingHistory | null>(null);
  const [lastLoad, setLastLoad] = useState('');
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  /** The number of the latest request: only its reply is taken. */
  const latest = useRef(0);

  useEffect(() => {
    const request = ++latest.current;
    const { from, to } = periodRange(period);
    setLoading(true);
    setFailed(false);
    const settle = (reply: BillingHistory | null) => {
      if (latest.current !== request) return;
      setHistory(reply);
      if (reply) setLastLoad(new Date().toISOString());
      setFailed(reply === null);
      setLoading(false);
    };
    getBillingHistory(from, to, 500).then(settle, () => settle(null));
    // A new period, or leaving the view, drops this reply.
    return () => {
      if (latest.current === request) latest.current++;
    };
  }, [period]);

  const local = useMemo(() => messagesOfPeriod(messages, period), [messages, period]);
  const totals = useMemo(() => analyticsTotals(history, local), [history, local]);
  const compression = useMemo(() => compressionOverTime(local, memoryPoints, period), [local, memoryPoints, period]);
  const top = useMemo(() => topConversations(conversations, local), [conversations, local]);

  useEffect(() => {
    for (const warning of totals.warnings) console.warn(warning);
  }, [totals.warnings]);

  const integrity = history?.summary.integrity;
  const sumDrift = integrity?.sum_ok === false;
  const tokenDrift = integrity?.tokens_ok === false;
  const integrityText = [sumDrift ? t('analytics.integritySumDrift') : '', tokenDrift ? t('analytics.integrityTokenDrift') : '']
    .filter(Boolean)
    .join(' · ');
  const locale = formattingLocale(language);
  const syncedText = lastLoad ? `${t('profile.lastSynced')}: ${new Date(lastLoad).toLocaleTimeString(locale)}` : '';

  return (
    <div data-testid="analytics-view" className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex max-w-6xl flex-col gap-4 p-6">
        <header className="flex items-center justify-between gap-4">
          <h1 className="text-xl font-semibold">{t('analytics.title')}</h1>
          {loading ? (
            <span data-testid="analytics-syncing" className="inline-flex items-center gap-2 text-xs text-orva-accent">
              <span aria-hidden className="h-2 w-2 animate-pulse rounded-full bg-orva-accent" />
              {t('analytics.syncing')}
            </span>
          ) : (
            syncedText && (
              <span data-testid="analytics-synced" className="text-xs text-orva-light-muted dark:text-orva-dark-muted">
                {syncedText}
              </span>
            )
          )}
        </header>

        {failed && !history && (
          <p
            role="alert"
            data-testid="analytics-fetch-error"
            className="rounded-lg border border-orva-warning/40 bg-orva-warning/10 px-3 py-2 text-sm text-orva-warning"
          >
            {t('analytics.fetchError')}
          </p>
        )}

        {(sumDrift || tokenDrift) && (
          <div
            role="alert"
            data-testid="integrity-box"
            className="flex flex-col gap-1 rounded-lg border border-orva-warning/40 bg-orva-warning/10 px-3 py-2 text-sm"
          >
            <p className="font-semibold text-orva-warning">{'⚠ ' + t('analytics.integrityWarning')}</p>
            <p className="text-xs">{integrityText}</p>
          </div>
        )}

        <div role="group" aria-label={t('analytics.title')} className="flex gap-2">
          {ANALYTICS_PERIODS.map((p) => (
            <button
              key={p}
              type="button"
              data-testid={`period-${p}`}
              aria-pressed={p === period}
              onClick={() => setPeriod(p)}
              className={`rounded-lg border px-3 py-1.5 text-sm font-medium ${
                p === period
                  ? 'border-orva-accent fill-accent'
                  : 'border-orva-light-border hover:border-orva-accent/50 dark:border-orva-dark-border'
              }`}
            >
              {t(PERIOD_LABELS[p])}
            </button>
          ))}
        </div>

        <ScalingProofChart />

        <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
          <AnalyticsCard label={t('analytics.totalSpent')} value={formatCostPrecise(totals.totalSpentUsd)} note={t('analytics.totalSpentNote')} />
          <AnalyticsCard
            label={t('analytics.yourSavingsTitle')}
            value={formatCostPrecise(totals.customerSavingsUsd)}
            note={t('analytics.yourSavingsNote')}
            tone="success"
          />
          <AnalyticsCard
            label={t('analytics.orvacoShareTitle')}
            value={formatCostPrecise(totals.orvacoShareUsd)}
            note={t('analytics.orvacoShareNote')}
            tone="accent"
          />
        </div>
        <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
          <AnalyticsCard small label={t('analytics.totalTokensSaved')} value={totals.tokensSaved.toLocaleString()} />
          <AnalyticsCard
            small
            label={t('analytics.grossSavings')}
            value={formatCostPrecise(totals.grossSavingsUsd)}
            note={t('analytics.grossSavingsNote')}
          />
          <AnalyticsCard small label={t('analytics.avgRecallPerTurn')} value={averageRecall(local)} />
        </div>

        <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
          <section
            aria-label={t('analytics.compressionOverTime')}
            className="flex flex-col gap-2 rounded-xl border border-orva-light-border bg-orva-light-surface p-4 dark:border-orva-dark-border dark:bg-orva-dark-surface"
          >
            <h2 className="text-sm font-semibold">{t('analytics.compressionOverTime')}</h2>
            {compression.length < 2 ? (
              <p className="flex h-[200px] items-center justify-center text-sm text-orva-light-muted dark:text-orva-dark-muted">
                {t('analytics.needMoreData')}
              </p>
            ) : (
              <CompressionOverTimeChart points={compression} />
            )}
          </section>
          <section
            aria-label={t('analytics.topConversations')}
            className="flex flex-col gap-2 rounded-xl border border-orva-light-border bg-orva-light-surface p-4 dark:border-orva-dark-border dark:bg-orva-dark-surface"
          >
            <h2 className="text-sm font-semibold">{t('analytics.topConversations')}</h2>
            {top.length === 0 ? (
              <p className="flex h-[200px] items-center justify-center text-sm text-orva-light-muted dark:text-orva-dark-muted">
                {t('analytics.needMoreData')}
              </p>
            ) : (
              <TopConversationsChart conversations={top} seriesName={t('analytics.messages')} />
            )}
          </section>
        </div>
      </div>
    </div>
  );
}

// The analytics view's figures as pure rules: the period's dates, the
// totals from the usage history with their local fallbacks and the checks
// that only warn, the average recall, compression over time and the most
// active conversations.
import { utcDateDaysAgo } from '../../lib/dashboardService';
import type { BillingHistory } from '../../lib/dashboardTypes';
import type { Conversation, MemoryPoint, Message } from '../../lib/chatTypes';
import type { ApiMode, ProviderKeyEntry } from '../../lib/settingsTypes';

export type AnalyticsPeriod = '7d' | '30d' | 'all';

export const ANALYTICS_PERIODS: readonly AnalyticsPeriod[] = ['7d', '30d', 'all'];

const DAY_MS = 86_400_000;

/** "all" is the last 365 days: as far back as the history is asked for. */
export const periodDays = (period: AnalyticsPeriod): number => (period === '7d' ? 7 : period === '30d' ? 30 : 365);

/** The history request of a period: UTC calendar dates, today's and that of `days` × 24 hours ago. */
export function periodRange(period: AnalyticsPeriod, nowMs = Date.now()): { from: string; to: string } {
  return { from: utcDateDaysAgo(periodDays(period), nowMs), to: utcDateDaysAgo(0, nowMs) };
}

/** The loaded messages of the period: all of them for "all", else those of the last 7 or 30 × 24 hours. */
export function messagesOfPeriod(messages: readonly Message[], period: AnalyticsPeriod, nowMs = Date.now()): Message[] {
  if (period === 'all') return [...messages];
  const since = nowMs - periodDays(period) * DAY_MS;
  return messages.filter((m) => Date.parse(m.ts) >= since);
}

const sum = (messages: readonly Message[], field: (m: Message) => number | undefined) =>
  messages.reduce((total, m) => total + (field(m) ?? 0), 0);

export interface AnalyticsTotals {
  tokensSaved: number;
  grossSavingsUsd: number;
  totalSpentUsd: number;
  customerSavingsUsd: number;
  orvacoShareUsd: number;
  /** "[analytics]" lines for the console: the figures that do not add up. */
  warnings: string[];
}

/**
 * The period's totals: the history's figures where it gives usable ones,
 * else the local messages'; and the warnings about figures that disagree.
 */
export function analyticsTotals(history: BillingHistory | null, messages: readonly Message[]): AnalyticsTotals {
  const s = history?.summary;
  const warnings: string[] = [];
  const localTokensSaved = sum(messages, (m) => m.tokensSaved);
  const tokensSaved = s && s.totalTokensSaved > 0 ? s.totalTokensSaved : localTokensSaved;
  if (s && s.totalTokensSaved === 0 && localTokensSaved > 0) {
    warnings.push(`[analytics] the server reports 0 tokens saved; showing the local sum of ${localTokensSaved}`);
  }
  let grossSavingsUsd: number;
  if (s) {
    grossSavingsUsd = s.totalSavingsUsd;
  } else {
    grossSavingsUsd = sum(messages, (m) => m.grossSavings);
    if (grossSavingsUsd === 0) {
      grossSavingsUsd = sum(messages, (m) =>
        m.costWithoutOrva !== undefined && m.costWithOrva !== undefined ? m.costWithoutOrva - m.costWithOrva : 0,
      );
    }
  }
  const totalSpentUsd = s ? s.totalSpentUsd : sum(messages, (m) => m.customerCharge);
  const customerSavingsUsd =
    s && s.totalCustomerSavingsUsd > 0 ? s.totalCustomerSavingsUsd : sum(messages, (m) => m.customerSavings);
  const orvacoShareUsd = s && s.totalOrvacoProfitUsd > 0 ? s.totalOrvacoProfitUsd : sum(messages, (m) => m.orvacoProfit);

  const integrity = s?.integrity;
  if (integrity?.sum_ok === false) {
    warnings.push(
      `[analytics] the server reports a sum-invariant violation: sum_drift_usd=${integrity.sum_drift_usd ?? 'unknown'}`,
    );
  }
  if (integrity?.tokens_ok === false) {
    warnings.push('[analytics] the server reports a token-invariant violation: savings above 0 but no tokens saved');
  }
  const split = customerSavingsUsd + orvacoShareUsd;
  const drift = split - grossSavingsUsd;
  if (grossSavingsUsd > 0 && Math.abs(drift) > 0.01) {
    warnings.push(
      `[analytics] split-invariant drift: customer ${customerSavingsUsd} + OrvaCo ${orvacoShareUsd} = ${split}` +
        ` against gross ${grossSavingsUsd}, drift $${drift.toFixed(6)}`,
    );
  }
  return { tokensSaved, grossSavingsUsd, totalSpentUsd, customerSavingsUsd, orvacoShareUsd, warnings };
}

/** Recalled excerpts per answer, with one decimal; "0.0" without answers. */
export function averageRecall(messages: readonly Message[]): string {
  const answers = messages.filter((m) => m.role === 'assistant');
  if (answers.length === 0) return '0.0';
  return (sum(answers, (m) => m.recallCount) / answers.length).toFixed(1);
}

export interface CompressionPoint {
  /** From 1. */
  n: number;
  ratio: number;
}

const byTime = (a: Message, b: Message) => Date.parse(a.ts) - Date.parse(b.ts);

/**
 * The compression of each answer in time order: a ratio above 1 is taken as
 * a percentage already, one up to 1 as a fraction; whole, held to 0..99.
 * Without such answers, "all" falls back to the memory chart's ratios.
 */
export function compressionOverTime(
  messages: readonly Message[],
  memoryPoints: readonly MemoryPoint[],
  period: AnalyticsPeriod,
): CompressionPoint[] {
  const answers = messages
    .filter((m) => m.role === 'assistant' && (m.compressionRatio ?? 0) > 0)
    .sort(byTime);
  if (answers.length > 0) {
    return answers.map((m, i) => {
      const r = m.compressionRatio! > 1 ? m.compressionRatio! : m.compressionRatio! * 100;
      return { n: i + 1, ratio: Math.min(99, Math.max(0, Math.round(r))) };
    });
  }
  if (period !== 'all') return [];
  return [...memoryPoints]
    .sort((a, b) => a.turn - b.turn)
    .map((p, i) => ({ n: i + 1, ratio: p.compressionRatio ?? 0 }));
}

/** A title for the chart's axis: up to 18 characters whole, a longer one cut to 16 and "…". */
export const conversationLabel = (title: string): string => (title.length > 18 ? `${title.slice(0, 16)}…` : title);

export interface ConversationActivity {
  id: string;
  label: string;
  title: string;
  messages: number;
}

/** The five conversations with the most loaded messages; ties keep the store's order. */
export function topConversations(conversations: readonly Conversation[], messages: readonly Message[]): ConversationActivity[] {
  const counts = new Map<string, number>();
  for (const m of messages) counts.set(m.convId, (counts.get(m.convId) ?? 0) + 1);
  return conversations
    .map((c) => ({ id: c.id, label: conversationLabel(c.title), title: c.title, messages: counts.get(c.id) ?? 0 }))
    .sort((a, b) => b.messages - a.messages)
    .slice(0, 5);
}

/** What keeps a new user from sending the first message. */
export type WelcomeBlocker = 'noOrvaConnection' | 'zeroBalance' | 'noProviderKey';

export function welcomeBlocker(input: {
  apiMode: ApiMode;
  isConnectedToOrvaco: boolean;
  creditBalance: number;
  providerKeys: readonly ProviderKeyEntry[];
}): WelcomeBlocker | null {
  if (input.apiMode === 'orva-credits') {
    if (!input.isConnectedToOrvaco) return 'noOrvaConnection';
    return input.creditBalance <= 0 ? 'zeroBalance' : null;
  }
  return input.providerKeys.some((k) => k.active) ? null : 'noProviderKey';
}

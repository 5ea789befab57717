// The credit-balance page's usage: the account's whole usage history, and
// the summary's figures from it, or from the local record when the server
// cannot answer.
import { formatLocalDate, getBillingHistory, todayIsoDate } from '../dashboardService';
import type { BillingHistory } from '../dashboardTypes';

/** The first day the history is asked from: before any account existed. */
export const BILLING_HISTORY_START = '2020-01-01';
export const CREDIT_HISTORY_LIMIT = 1000;

/**
 * The history's last day: today's UTC date, or the local date when that is
 * later. East of UTC just after local midnight the UTC date is still
 * yesterday, and a server that reads the dates in the user's zone would
 * leave out the requests of the local today; a last day in the future
 * costs nothing.
 */
export function creditHistoryEnd(now: Date = new Date()): string {
  const utc = todayIsoDate(now.getTime());
  const local = formatLocalDate(now);
  return local > utc ? local : utc;
}

/** The usage from `BILLING_HISTORY_START` to today, at most 1,000 entries; null as `getBillingHistory` gives it. */
export function loadCreditHistory(): Promise<BillingHistory | null> {
  return getBillingHistory(BILLING_HISTORY_START, creditHistoryEnd(), CREDIT_HISTORY_LIMIT);
}

export interface UsageSummaryFigures {
  /** The history's requests, else the number of local conversations; the figures show only above 0. */
  requests: number;
  /** Null without history. */
  totalSpentUsd: number | null;
  /** 0 when nothing is known. */
  tokensUsed: number;
  /** Null without history or without requests in it. */
  avgCostUsd: number | null;
}

/**
 * The summary's figures. Tokens: the history's total when above 0, else the
 * sum of its entries' sent and output tokens when above 0, else the local
 * total.
 */
export function usageSummaryFigures(
  history: BillingHistory | null,
  localConversations: number,
  localTokens: number,
): UsageSummaryFigures {
  if (!history) return { requests: localConversations, totalSpentUsd: null, tokensUsed: localTokens, avgCostUsd: null };
  const { totalRequests, totalSpentUsd, totalTokensUsed } = history.summary;
  const entryTokens = history.entries.reduce((sum, e) => sum + e.tokens_input_sent + e.tokens_output, 0);
  const tokensUsed = totalTokensUsed > 0 ? totalTokensUsed : entryTokens > 0 ? entryTokens : localTokens;
  return {
    requests: totalRequests,
    totalSpentUsd,
    tokensUsed,
    avgCostUsd: totalRequests > 0 ? totalSpentUsd / totalRequests : null,
  };
}

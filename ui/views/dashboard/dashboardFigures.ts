// The dashboard's figures as pure rules: the balance alert, the balance's
// second currency, the cost bars, the 30-day chart's points and the cells
// of the transactions table.
import type { DailyUsagePoint, PeriodSummary, UsageEntry } from '../../lib/dashboardTypes';
import { formatCompactNumber } from '../../lib/format';
import { costDecimals } from '../../lib/money';
import type { ApiMode, Language } from '../../lib/settingsTypes';

/** "empty": the danger alert of a balance of 0 or less; "critical": the warning of a low one. */
export type BalanceAlert = 'empty' | 'critical';

export interface BalanceAlertInput {
  apiMode: ApiMode;
  useProxy: boolean;
  balanceUsd: number;
  /** The billing settings' critical level; null while unknown. */
  lowBalanceCriticalUsd: number | null;
}

/**
 * The alert for a balance under the critical level, only where the balance
 * pays for the chat (credits, or an own key through the proxy). A balance
 * below 0 is as empty as 0 is: chat is blocked either way.
 */
export function balanceAlert({ apiMode, useProxy, balanceUsd, lowBalanceCriticalUsd }: BalanceAlertInput): BalanceAlert | null {
  const paysByBalance = apiMode === 'orva-credits' || (apiMode === 'own-key' && useProxy);
  if (!paysByBalance || lowBalanceCriticalUsd === null) return null;
  if (balanceUsd < 0) return 'empty';
  if (balanceUsd >= lowBalanceCriticalUsd) return null;
  return balanceUsd === 0 ? 'empty' : 'critical';
}

/**
 * The balance in the other currency under its main figure: dollars when
 * the display currency is kroner, kroner when the language is Norwegian and
 * the display is in dollars, else none.
 */
export function balanceSubLine(
  balanceUsd: number,
  { isNok, language, usdToNokRate }: { isNok: boolean; language: Language; usdToNokRate: number },
): string | null {
  if (isNok) return `$${balanceUsd.toFixed(costDecimals(balanceUsd))} USD`;
  if (language !== 'nb') return null;
  const kr = balanceUsd * usdToNokRate;
  return `${kr.toFixed(costDecimals(kr))} kr`;
}

export interface CostBar {
  valueUsd: number;
  /** Of the common maximum, at least 2 so an empty bar still shows. */
  widthPct: number;
}

/** This month's cost without OrvaCo (charge + gross savings) and with it (the charge), on one scale. */
export function costComparison(month: PeriodSummary): { without: CostBar; with: CostBar } {
  const withoutUsd = month.customerChargeUsd + month.grossSavingsUsd;
  const withUsd = month.customerChargeUsd;
  const max = Math.max(withoutUsd, withUsd, 0.000001);
  const bar = (valueUsd: number): CostBar => ({ valueUsd, widthPct: Math.max(2, (valueUsd / max) * 100) });
  return { without: bar(withoutUsd), with: bar(withUsd) };
}

export interface UsageChartPoint {
  /** MM-DD of the day. */
  date: string;
  usd: number;
}

export function usageChartPoints(daily30: readonly DailyUsagePoint[]): UsageChartPoint[] {
  return daily30.map((p) => ({ date: p.date.slice(5), usd: p.customerChargeUsd }));
}

/** The vertical axis of the usage chart: exponential notation without decimals ("5e-3"). */
export const usageAxisTick = (v: number): string => (v === 0 ? '0' : v.toExponential(0));

/**
 * The usage chart's ticks: whole multiples of the highest amount's power of
 * ten (every second one above five), so that no two read alike once written
 * without decimals (0.015 would read "2e-2" beside 0.02).
 */
export function usageAxisTicks(maxUsd: number): number[] {
  if (!(maxUsd > 0) || !Number.isFinite(maxUsd)) return [0];
  const unit = 10 ** Math.floor(Math.log10(maxUsd));
  const units = Math.max(1, Math.ceil(maxUsd / unit - 1e-9));
  const step = units <= 5 ? 1 : 2;
  const ticks: number[] = [];
  for (let m = 0; m < units + step; m += step) ticks.push(Number((m * unit).toPrecision(12)));
  return ticks;
}

/** The usage chart's tooltip value: dollars with eight decimals. */
export const usageTooltipValue = (v: number): string => `$${v.toFixed(8)}`;

const pad2 = (n: number) => String(n).padStart(2, '0');

/** DD.MM HH:mm of a moment in local time, 24-hour clock; "—" for a text that is no moment. */
export function transactionTime(timestamp: string): string {
  const d = new Date(timestamp);
  if (Number.isNaN(d.getTime())) return '—';
  return `${pad2(d.getDate())}.${pad2(d.getMonth() + 1)} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

/** The share of the prompt that compression removed: saved ÷ (sent + saved), a whole percentage. */
export function compressionPct(entry: UsageEntry): number {
  const denominator = entry.tokens_input_sent + entry.tokens_input_saved;
  return denominator === 0 ? 0 : Math.round((entry.tokens_input_saved / denominator) * 100);
}

export const compressionText = (entry: UsageEntry): string => `${compressionPct(entry)}%`;

/** The tokens of a transaction: sent and received, compact. */
export const transactionTokens = (entry: UsageEntry): string =>
  formatCompactNumber(entry.tokens_input_sent + entry.tokens_output);

/**
 * Under the title: the name (when known), "— " + company, "· " + plan and
 * "· " + the employee count with its word, joined by single spaces. A
 * separator stands only between parts: without a name the line starts
 * with the company or the plan itself, not with its mark.
 */
export function identityLine(
  userName: string,
  company: string | null,
  planCode: string,
  employeeCount: number,
  employeeWord: string,
): string {
  const parts: [mark: string, text: string][] = [
    ['', userName],
    ['— ', company ?? ''],
    ['· ', planCode],
    ['· ', `${employeeCount} ${employeeWord}`],
  ];
  return parts
    .filter(([, text]) => text !== '')
    .map(([mark, text], i) => (i === 0 ? text : mark + text))
    .join(' ');
}

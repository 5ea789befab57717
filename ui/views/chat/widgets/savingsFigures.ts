// The arithmetic behind the savings widgets, kept free of React so each rule
// can be checked on its own.
import type { ApiMode } from '../../../lib/settingsTypes';
import type { BillingMode, Message } from '../../../lib/chatTypes';
import type { TranslationKey } from '../../../i18n/translations';

/** Savings go through the proxy when paying with credits or when the proxy is switched on. */
export const isProxyMode = (apiMode: ApiMode | string, useProxy: boolean): boolean => apiMode === 'orva-credits' || useProxy;

const positive = (v: number | undefined | null): number => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
const sum = (messages: readonly Message[], pick: (m: Message) => number | undefined | null): number =>
  messages.reduce((acc, m) => acc + (typeof pick(m) === 'number' && Number.isFinite(pick(m)) ? (pick(m) as number) : 0), 0);

/** A reply's saved tokens: the proxy's count, else before minus after compression when that is positive. */
export function tokensSavedOf(m: Message): number {
  if (positive(m.tokensSaved) > 0) return m.tokensSaved as number;
  if (typeof m.originalTokens === 'number' && typeof m.compressedTokens === 'number' && m.originalTokens > m.compressedTokens) {
    return m.originalTokens - m.compressedTokens;
  }
  return 0;
}

export interface ConversationSavings {
  tokens: number;
  /** USD. */
  money: number;
  /** How many times further the money went; null when it cannot be told or is not above 1. */
  multiplier: number | null;
}

export function conversationSavings(messages: readonly Message[]): ConversationSavings {
  const tokens = messages.reduce((acc, m) => acc + tokensSavedOf(m), 0);
  const customerSavings = sum(messages, (m) => m.customerSavings);
  const money = customerSavings > 0 ? customerSavings : sum(messages, (m) => m.grossSavings);
  const charge = sum(messages, (m) => m.customerCharge);
  const list = sum(messages, (m) => m.listpriceUsd);
  let multiplier: number | null = null;
  if (charge > 0) {
    const base = list > 0 ? list : charge + customerSavings;
    if (base > charge) multiplier = base / charge;
  }
  return { tokens, money, multiplier };
}

/** The compression bar's percentage, 0 to 99: a ratio above 1 is already a percentage. */
export function compressionPercent(ratio: number): number {
  const p = ratio > 1 ? ratio : ratio * 100;
  return Math.min(99, Math.max(0, Math.round(p)));
}

/** A rough token count of a text: one token per four characters. */
export const estimateTokens = (text: string): number => Math.ceil(text.length / 4);

export interface CostComparisonFigures {
  /** USD. */
  costWithoutOrva: number;
  costWithOrva: number;
}

/** Own-key cost with and without compression; prices are USD per 1,000 tokens, the ratio is limited to 0 to 0.99. */
export function estimateCostComparison(
  inputTokens: number,
  outputTokens: number,
  inputPricePer1k: number,
  outputPricePer1k: number,
  compressionRatioDefault: number,
): CostComparisonFigures {
  const input = positive(inputTokens);
  const output = positive(outputTokens);
  const inPrice = positive(inputPricePer1k);
  const outPrice = positive(outputPricePer1k);
  const r = Number.isFinite(compressionRatioDefault) ? Math.min(0.99, Math.max(0, compressionRatioDefault)) : 0;
  const outputCost = (output * outPrice) / 1000;
  return {
    costWithoutOrva: (input * inPrice) / 1000 + outputCost,
    costWithOrva: (input * (1 - r) * inPrice) / 1000 + outputCost,
  };
}

/** The older savings form: without minus with, never below 0. */
export function makeCostComparison(costWithOrva: number, costWithoutOrva: number): CostComparisonFigures & { saving: number } {
  return { costWithOrva, costWithoutOrva, saving: Math.max(0, costWithoutOrva - costWithOrva) };
}

/** A reply carries the current savings fields. */
export const hasCurrentSavings = (m: Pick<Message, 'customerCharge' | 'grossSavings' | 'orvacoProfit' | 'listpriceUsd'>): boolean =>
  positive(m.customerCharge) > 0 || positive(m.grossSavings) > 0 || positive(m.orvacoProfit) > 0 || positive(m.listpriceUsd) > 0;

export type BadgeTone = 'warning' | 'accent' | 'success' | 'muted' | 'accent2' | 'neutral';

export const TONE_CLASSES: Record<BadgeTone, string> = {
  warning: 'bg-orva-warning/15 text-orva-warning',
  accent: 'bg-orva-accent/15 text-orva-accent',
  success: 'bg-orva-success/15 text-orva-success',
  muted: 'bg-orva-light-muted/15 text-orva-light-muted dark:bg-orva-dark-muted/15 dark:text-orva-dark-muted',
  accent2: 'bg-orva-accent2/15 text-orva-accent2 dark:text-orva-accent',
  neutral: 'bg-orva-light-border/60 text-orva-light-text dark:bg-orva-dark-border dark:text-orva-dark-text',
};

const TIER_TONES: Record<string, BadgeTone> = { premium: 'warning', standard: 'accent', fast: 'success', budget: 'muted', reasoning: 'accent2' };

export const tierTone = (tier: string): BadgeTone => (Object.hasOwn(TIER_TONES, tier) ? TIER_TONES[tier] : undefined) ?? 'neutral';

export interface OrvaModeCase {
  badge: TranslationKey;
  body: TranslationKey | null;
  tone: BadgeTone;
}

/** The billing-mode banner's case; null when there is nothing to say. */
export function orvaModeCase(mode: BillingMode | undefined, firstTurn: boolean | undefined, balanceEstimated: boolean | undefined): OrvaModeCase | null {
  if (balanceEstimated) return { badge: 'orvaMode.balanceEstimatedLabel', body: null, tone: 'warning' };
  const effective = firstTurn ? 'first-turn' : (mode ?? 'normal');
  switch (effective) {
    case 'first-turn':
      return { badge: 'orvaMode.firstTurnBadge', body: 'orvaMode.firstTurnBody', tone: 'accent' };
    case 'passive':
      return { badge: 'orvaMode.passiveBadge', body: 'orvaMode.passiveBody', tone: 'success' };
    case 'passthrough':
      return { badge: 'orvaMode.passthroughBadge', body: 'orvaMode.passthroughBody', tone: 'muted' };
    case 'degraded':
      return { badge: 'orvaMode.degradedBadge', body: 'orvaMode.degradedBody', tone: 'warning' };
    default:
      return null;
  }
}

// The chat records that the database stores and the rest of the page reads.

/** One recalled excerpt of an answer. */
export interface RecallSource {
  /** Non-empty. */
  snippet: string;
  turnNumber?: number;
  score?: number;
  ts?: string;
}

/**
 * The trust block of an answer, kept as JSON in the message row. Its fields
 * belong to the header parser; the database stores and returns it whole.
 */
export type QrnData = Record<string, unknown>;

export type MessageRole = 'user' | 'assistant';

export type BillingMode = 'normal' | 'passive' | 'first-turn' | 'passthrough' | 'degraded';

export type CustomerType = 'api' | 'credit';

export interface Conversation {
  id: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  /** Absent or true: the title may still be generated; false: the user named it. */
  autoTitled?: boolean;
}

export interface Message {
  id: string;
  convId: string;
  role: MessageRole;
  content: string;
  ts: string;
  modelUsed?: string;
  routingReason?: string;
  tokensSaved?: number;
  tokensSavedCustomer?: number;
  tokensSavedOrvaco?: number;
  recallCount?: number;
  recallKeywords?: string[];
  recallSources?: RecallSource[];
  compressionRatio?: number;
  originalTokens?: number;
  compressedTokens?: number;
  costWithOrva?: number;
  costWithoutOrva?: number;
  customerCharge?: number;
  bonusBurn?: number;
  grossSavings?: number;
  customerSavings?: number;
  orvacoProfit?: number;
  customerType?: CustomerType;
  balanceAfter?: number | null;
  balanceEstimated?: boolean;
  mode?: BillingMode;
  firstTurn?: boolean;
  /** In memory only: there is no column for it. */
  billingDegradedReason?: string;
  listpriceUsd?: number;
  tier?: string;
  enterpriseDiscountPctApplied?: number;
  requestId?: string;
  qrnData?: QrnData;
}

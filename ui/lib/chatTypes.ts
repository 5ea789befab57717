// The chat records that the database stores and the rest of the page reads.

/** One recalled excerpt of an answer. */
export interface RecallSource {
  /** Non-empty. */
  snippet: string;
  turnNumber?: number;
  score?: number;
  ts?: string;
}

/** One source behind an answer's trust score; items are not validated when read. */
export interface QrnSource {
  /** "recall", "pinned_fact", "web", "citation", "document" or another text. */
  type: string;
  url?: string;
  title?: string;
  turn?: number;
  category?: string;
  value?: string;
  keywords?: string[];
}

/** One alignment check behind an answer's trust score; not validated when read. */
export interface QrnCheck {
  /** "confabulation", "topic_drift", "injection", "fact_integrity" or another text. */
  name: string;
  status: 'passed' | 'flagged' | 'failed';
  /** A fraction from 0 to 1. */
  value?: number;
}

export type QrnCompliance = 'ok' | 'failed' | 'not_applicable';
export type QrnSourcesStatus = 'validated' | 'available' | 'unavailable';
export type QrnStatus = 'verified' | 'partial' | 'failed';
export type QrnTrust = 'high' | 'medium' | 'low' | 'critical';
export type QrnDataSource = 'training-data' | 'trelm-memory' | 'mixed';

/**
 * The trust block (QRN) of an answer, kept as JSON in the message row. The
 * optional fields are absent unless the proxy sent a valid value.
 */
export interface QrnData {
  /** 0 to 100; 0 or less means the answer carries no trust data. */
  confidence: number;
  level: string;
  sources: QrnSource[];
  /** "passed", "flagged" or "failed" as the proxy sent it; "" when absent. */
  alignment: string;
  alignmentChecks: QrnCheck[];
  processId: string;
  processSteps: string[];
  sourceCount: number;
  compliance?: QrnCompliance;
  sourcesStatus?: QrnSourcesStatus;
  status?: QrnStatus;
  /** The model that answered. */
  source?: string;
  trust?: QrnTrust;
  qrnVersion?: string;
  dataSource?: QrnDataSource;
  dataSourceLabel?: string;
  /** Only from a reply body's `_qrn` object. */
  dataSourceBreakdown?: { trelm_pct: number; training_pct: number };
}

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

/** One point of the memory chart: the compression memory the proxy reported after a reply. */
export interface MemoryPoint {
  /** The number of the conversation's messages in the store when the point was taken. */
  turn: number;
  /** Bytes. */
  memory: number;
  compressionRatio?: number;
}

/** A prompt handed to the chat input by another page. */
export interface SeedPrompt {
  text: string;
  /** Send it at once. */
  autoSend: boolean;
}

/** The file a conversation is exported to (JSON, two-space indentation). */
export interface ConversationExport {
  conversation: Conversation;
  /** As the store holds them, in order. */
  messages: Message[];
  /** ISO-8601 UTC time of the export. */
  exportedAt: string;
}

// The usage record of one answer, read from the compression proxy's
// "X-Orva-*" response headers, and the trust block (QRN) that a non-streamed
// reply may carry in its body as `_qrn`. Both readers are pure and never
// throw: a missing or malformed value yields the field's default, and a
// number that is not finite (the proxy could send "Infinity" or "1e999")
// counts as malformed, since the database refuses non-finite values.
import type {
  BillingMode,
  CustomerType,
  QrnCheck,
  QrnData,
  QrnSource,
  RecallSource,
} from './chatTypes';
import { isJsonObject } from './json';
import { recallSourcesOf } from './persistence';
import { isTrustConfidence, QRN_COMPLIANCE, QRN_DATA_SOURCE, QRN_SOURCES_STATUS, QRN_STATUS, QRN_TRUST } from './qrnBlock';

/** Everything the proxy reports about one answer; all amounts in US dollars. */
export interface ParsedOrvaHeaders {
  tokensSaved: number;
  tokensSavedCustomer: number;
  tokensSavedOrvaco: number;
  listpriceUsd: number;
  tier: string;
  originalTokens: number;
  compressedTokens: number;
  grossSavings: number;
  /** The same value as `customerSavings`. */
  costSaved: number;
  customerSavings: number;
  customerCharge: number;
  /** The balance deduction; carried, not read further. */
  saldoTrekk: number;
  orvacoProfit: number;
  /** Carried, not read further. */
  providerCost: number;
  customerType: CustomerType;
  compressionRatio: number;
  /** Bytes of compression memory. */
  memoryUsage: number;
  recallCount: number;
  recallKeywords: string[];
  recallSources: RecallSource[];
  balanceAfter: number | null;
  balanceEstimated: boolean;
  mode: BillingMode;
  billingDegradedReason: string;
  firstTurn: boolean;
  enterpriseDiscountPctApplied: number;
  requestId: string;
  qrn: QrnData;
}

/** A response header set; names are matched without regard to case. */
export type ResponseHeaders = Readonly<Record<string, string>>;

/**
 * The leading decimal integer of `text` (leading white space and one sign
 * allowed; reading stops at the first other character, so "12.9" reads 12),
 * or undefined when there is no digit or the value is not finite.
 */
export function leadingInteger(text: string): number | undefined {
  const v = Number.parseInt(text, 10);
  return Number.isFinite(v) ? v : undefined;
}

/**
 * The leading decimal number of `text` (sign, fraction and exponent
 * allowed), or undefined when nothing readable is there or it is not finite.
 */
export function leadingNumber(text: string): number | undefined {
  const v = Number.parseFloat(text);
  return Number.isFinite(v) ? v : undefined;
}

// ---- readers: `value` is undefined when the header is missing -----------

const present = (value: string | undefined): value is string => value !== undefined && value !== '';

// Every integer and number field of the record defaults to 0.
const readInteger = (value: string | undefined): number => (present(value) ? (leadingInteger(value) ?? 0) : 0);

const readNumber = (value: string | undefined): number => (present(value) ? (leadingNumber(value) ?? 0) : 0);

function readNullableNumber(value: string | undefined): number | null {
  return present(value) ? (leadingNumber(value) ?? null) : null;
}

function readMoney(value: string | undefined): number {
  if (!present(value)) return 0;
  const v = leadingNumber(value);
  // Math.max also turns -0 into 0.
  return v === undefined ? 0 : Math.max(0, v);
}

const readText = (value: string | undefined): string => value ?? '';

function readBoolean(value: string | undefined): boolean {
  if (value === undefined) return false;
  const v = value.trim().toLowerCase();
  return v === 'true' || v === '1' || v === 'yes';
}

const readCustomerType = (value: string | undefined): CustomerType => (value === 'api' ? 'api' : 'credit');

const MODES: ReadonlySet<string> = new Set<BillingMode>(['passive', 'first-turn', 'passthrough', 'degraded']);

/** Case-sensitive: "Degraded" reads as "normal". */
const readMode = (value: string | undefined): BillingMode =>
  value !== undefined && MODES.has(value) ? (value as BillingMode) : 'normal';

function readKeywordList(value: string | undefined): string[] {
  return (value ?? '')
    .split(',')
    .map((w) => w.trim())
    .filter((w) => w !== '');
}

/** A JSON array of texts, or else a comma list. */
function readList(value: string | undefined): string[] {
  if (!present(value)) return [];
  const text = value.trim();
  if (text.startsWith('[')) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) return parsed.map((item) => String(item));
    } catch {
      // Not JSON after all: read it as a comma list.
    }
  }
  return readKeywordList(text);
}

function readJsonArray<T>(value: string | undefined): T[] {
  if (!present(value)) return [];
  try {
    const parsed: unknown = JSON.parse(value);
    return Array.isArray(parsed) ? (parsed as T[]) : [];
  } catch {
    return [];
  }
}

const utf8 = new TextDecoder();

function base64ToUtf8(text: string): string {
  const binary = atob(text);
  // ASCII bytes are already their UTF-8 text.
  if (!/[\x80-\xff]/.test(binary)) return binary;
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return utf8.decode(bytes);
}

/** Base64 of the UTF-8 JSON list that the database stores too. */
function readRecallSources(value: string | undefined): RecallSource[] {
  if (value === undefined || value.trim() === '') return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(base64ToUtf8(value.trim()));
  } catch (err) {
    console.warn('[headerParser] parseRecallSources failed:', err);
    return [];
  }
  return recallSourcesOf(parsed) ?? [];
}

function readEnum<T extends string>(value: string | undefined, allowed: readonly T[]): T | undefined {
  return value !== undefined && (allowed as readonly string[]).includes(value) ? (value as T) : undefined;
}

/** A trust score: an integer, and out of 0 to 100 it reads as absent (0: no trust data). */
function readConfidence(value: string | undefined): number {
  const v = readInteger(value);
  return isTrustConfidence(v) ? v : 0;
}

/** Sets `key` only when `value` is defined, so absent optional fields stay absent. */
function putDefined<T extends object, K extends keyof T>(target: T, key: K, value: T[K] | undefined): void {
  if (value !== undefined) target[key] = value;
}

const nonEmpty = (value: string | undefined): string | undefined => (present(value) ? value : undefined);

// ---- the header set ------------------------------------------------------

type Lookup = (lowerCaseName: string) => string | undefined;

const hasOwn = (obj: object, name: string): boolean => Object.prototype.hasOwnProperty.call(obj, name);

// Values that are not text (a damaged payload) count as missing.
const textOrMissing = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

function lookupOf(headers: ResponseHeaders): Lookup {
  const names = Object.keys(headers);
  // The host delivers lower-case names: look them up as they are.
  if (!names.some((name) => /[A-Z]/.test(name))) {
    return (name) => (hasOwn(headers, name) ? textOrMissing(headers[name]) : undefined);
  }
  const byName = new Map<string, string>();
  for (const name of names) {
    const key = name.toLowerCase();
    const value = textOrMissing(headers[name]);
    if (value !== undefined && !byName.has(key)) byName.set(key, value);
  }
  return (name) => byName.get(name);
}

/** A legacy name is read only when the first name is missing (not when it is empty). */
function withLegacy(get: Lookup, name: string, legacy: string): string | undefined {
  const first = get(name);
  return first !== undefined ? first : get(legacy);
}

function qrnFromHeaders(get: Lookup): QrnData {
  const qrn: QrnData = {
    confidence: readConfidence(get('x-orva-qrn-confidence')),
    level: readText(get('x-orva-qrn-level')),
    sources: readJsonArray<QrnSource>(get('x-orva-qrn-sources')),
    alignment: readText(get('x-orva-qrn-alignment')),
    alignmentChecks: readJsonArray<QrnCheck>(get('x-orva-qrn-alignment-checks')),
    processId: readText(get('x-orva-qrn-process-id')),
    processSteps: readList(get('x-orva-qrn-process-steps')),
    sourceCount: readInteger(get('x-orva-qrn-source-count')),
  };
  putDefined(qrn, 'compliance', readEnum(get('x-orva-qrn-compliance'), QRN_COMPLIANCE));
  putDefined(qrn, 'sourcesStatus', readEnum(get('x-orva-qrn-sources-status'), QRN_SOURCES_STATUS));
  putDefined(qrn, 'status', readEnum(get('x-orva-qrn-status'), QRN_STATUS));
  putDefined(qrn, 'source', nonEmpty(get('x-orva-qrn-source')));
  putDefined(qrn, 'trust', readEnum(get('x-orva-qrn-trust'), QRN_TRUST));
  putDefined(qrn, 'qrnVersion', nonEmpty(get('x-orva-qrn-version')));
  putDefined(qrn, 'dataSource', readEnum(get('x-orva-qrn-data-source'), QRN_DATA_SOURCE));
  putDefined(qrn, 'dataSourceLabel', nonEmpty(get('x-orva-qrn-data-source-label')));
  return qrn;
}

/** The usage record of one answer from its response headers. Never throws. */
export function parseOrvaHeaders(headers: ResponseHeaders): ParsedOrvaHeaders {
  const get = lookupOf(headers);
  const customerSavings = readMoney(withLegacy(get, 'x-orva-customer-savings-usd', 'x-orva-savings-to-customer'));
  const requestId = get('x-orva-request-id');
  return {
    tokensSaved: readInteger(get('x-orva-tokens-saved')),
    tokensSavedCustomer: readInteger(get('x-orva-tokens-saved-customer')),
    tokensSavedOrvaco: readInteger(get('x-orva-tokens-saved-orvaco')),
    listpriceUsd: readMoney(withLegacy(get, 'x-orva-cost-basis-listprice-usd', 'x-orva-cost-basis-listprice')),
    tier: readText(get('x-orva-tier')),
    originalTokens: readInteger(get('x-orva-original-tokens')),
    compressedTokens: readInteger(get('x-orva-compressed-tokens')),
    grossSavings: readMoney(withLegacy(get, 'x-orva-gross-savings-usd', 'x-orva-gross-savings')),
    costSaved: customerSavings,
    customerSavings,
    customerCharge: readMoney(withLegacy(get, 'x-orva-customer-charge-usd', 'x-orva-customer-charge')),
    saldoTrekk: readMoney(get('x-orva-saldo-trekk-usd')),
    orvacoProfit: readMoney(withLegacy(get, 'x-orva-orvaco-profit-usd', 'x-orva-orvaco-profit')),
    providerCost: readMoney(withLegacy(get, 'x-orva-provider-cost-usd', 'x-orva-provider-cost')),
    customerType: readCustomerType(get('x-orva-customer-type')),
    compressionRatio: readNumber(get('x-orva-compression-ratio')),
    memoryUsage: readInteger(get('x-orva-memory-usage')),
    recallCount: readInteger(get('x-orva-recall-count')),
    recallKeywords: readKeywordList(get('x-orva-recall-keywords')),
    recallSources: readRecallSources(get('x-orva-recall-sources')),
    balanceAfter: readNullableNumber(get('x-orva-balance-after')),
    balanceEstimated: readBoolean(get('x-orva-balance-estimated')),
    mode: readMode(get('x-orva-mode')),
    billingDegradedReason: readText(get('x-orva-billing-degraded')),
    firstTurn: readBoolean(get('x-orva-first-turn')),
    enterpriseDiscountPctApplied: readNumber(get('x-orva-enterprise-discount-applied-pct')),
    // Unlike the legacy money names, an empty first id also falls back.
    requestId: present(requestId) ? requestId : readText(get('x-request-id')),
    qrn: qrnFromHeaders(get),
  };
}

// ---- the `_qrn` object of a reply body ------------------------------------

const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function enumOf<T extends string>(v: unknown, allowed: readonly T[]): T | undefined {
  return typeof v === 'string' ? readEnum(v, allowed) : undefined;
}

/**
 * The trust fields found in a reply body's `_qrn` object; fields not found
 * are not set (a bare-number `confidence` sets nothing). Never throws.
 */
export function parseQrnPayload(payload: unknown): Partial<QrnData> {
  const out: Partial<QrnData> = {};
  if (!isJsonObject(payload)) return out;
  const { confidence, alignment, sources, process } = payload;
  if (isJsonObject(confidence)) {
    if (isFiniteNumber(confidence.score) && isTrustConfidence(confidence.score)) out.confidence = confidence.score;
    if (typeof confidence.level === 'string') out.level = confidence.level;
  }
  if (isJsonObject(alignment)) {
    if (typeof alignment.status === 'string') out.alignment = alignment.status;
    if (Array.isArray(alignment.checks)) out.alignmentChecks = alignment.checks as QrnCheck[];
  }
  if (Array.isArray(sources)) {
    out.sources = sources as QrnSource[];
    out.sourceCount = sources.length;
  }
  if (isJsonObject(process)) {
    if (typeof process.id === 'string') out.processId = process.id;
    if (Array.isArray(process.steps)) {
      out.processSteps = process.steps
        .map((step: unknown) => {
          if (typeof step === 'string') return step;
          return isJsonObject(step) && typeof step.name === 'string' ? step.name : '';
        })
        .filter((step) => step !== '');
    }
  }
  putDefined(out, 'compliance', enumOf(payload.compliance, QRN_COMPLIANCE));
  putDefined(out, 'sourcesStatus', enumOf(payload.sources_status, QRN_SOURCES_STATUS));
  putDefined(out, 'dataSource', enumOf(payload.data_source, QRN_DATA_SOURCE));
  // As with the header, an empty label leaves the field absent.
  if (typeof payload.data_source_label === 'string' && payload.data_source_label !== '') {
    out.dataSourceLabel = payload.data_source_label;
  }
  const breakdown = payload.data_source_breakdown;
  if (isJsonObject(breakdown) && isFiniteNumber(breakdown.trelm_pct) && isFiniteNumber(breakdown.training_pct)) {
    out.dataSourceBreakdown = { trelm_pct: breakdown.trelm_pct, training_pct: breakdown.training_pct };
  }
  return out;
}

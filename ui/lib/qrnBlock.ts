// The trust block (QRN) of an answer as the page keeps it: the values its
// enumerations allow, the range of its confidence, and the reading of a
// block stored in a message row, whose members an older or damaged row may
// lack. Pure; nothing here throws.
import type { QrnCheck, QrnCompliance, QrnData, QrnDataSource, QrnSource, QrnSourcesStatus, QrnStatus, QrnTrust } from './chatTypes';
import { isJsonObject } from './json';

export const QRN_COMPLIANCE: readonly QrnCompliance[] = ['ok', 'failed', 'not_applicable'];
export const QRN_SOURCES_STATUS: readonly QrnSourcesStatus[] = ['validated', 'available', 'unavailable'];
export const QRN_STATUS: readonly QrnStatus[] = ['verified', 'partial', 'failed'];
export const QRN_TRUST: readonly QrnTrust[] = ['high', 'medium', 'low', 'critical'];
export const QRN_DATA_SOURCE: readonly QrnDataSource[] = ['training-data', 'trelm-memory', 'mixed'];

/** Whether a trust score is one: 0 to 100 inclusive. A value outside it is malformed and reads as absent. */
export const isTrustConfidence = (v: number): boolean => v >= 0 && v <= 100;

const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const textOr = (v: unknown): string => (typeof v === 'string' ? v : '');
const nonEmptyText = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);

function oneOf<T extends string>(v: unknown, allowed: readonly T[]): T | undefined {
  return typeof v === 'string' && (allowed as readonly string[]).includes(v) ? (v as T) : undefined;
}

/** The objects of a list (their shape unchecked, as when read from the proxy); anything else gives none. */
const objectsOf = <T>(v: unknown): T[] => (Array.isArray(v) ? (v.filter(isJsonObject) as unknown as T[]) : []);

/**
 * A trust block as stored (the parsed JSON of its column): every member
 * that is absent or of the wrong kind takes its default (0, "" or an empty
 * list; optional members stay absent), and a confidence outside 0 to 100
 * reads as 0, no trust data. Undefined when the value is not an object.
 */
export function storedQrnData(value: unknown): QrnData | undefined {
  if (!isJsonObject(value)) return undefined;
  const v = value;
  const qrn: QrnData = {
    confidence: isFiniteNumber(v.confidence) && isTrustConfidence(v.confidence) ? v.confidence : 0,
    level: textOr(v.level),
    sources: objectsOf<QrnSource>(v.sources),
    alignment: textOr(v.alignment),
    alignmentChecks: objectsOf<QrnCheck>(v.alignmentChecks),
    processId: textOr(v.processId),
    processSteps: Array.isArray(v.processSteps) ? v.processSteps.filter((s): s is string => typeof s === 'string') : [],
    sourceCount: isFiniteNumber(v.sourceCount) ? v.sourceCount : 0,
  };
  const optional: Partial<QrnData> = {
    compliance: oneOf(v.compliance, QRN_COMPLIANCE),
    sourcesStatus: oneOf(v.sourcesStatus, QRN_SOURCES_STATUS),
    status: oneOf(v.status, QRN_STATUS),
    source: nonEmptyText(v.source),
    trust: oneOf(v.trust, QRN_TRUST),
    qrnVersion: nonEmptyText(v.qrnVersion),
    dataSource: oneOf(v.dataSource, QRN_DATA_SOURCE),
    dataSourceLabel: nonEmptyText(v.dataSourceLabel),
  };
  const breakdown = v.dataSourceBreakdown;
  if (isJsonObject(breakdown) && isFiniteNumber(breakdown.trelm_pct) && isFiniteNumber(breakdown.training_pct)) {
    optional.dataSourceBreakdown = { trelm_pct: breakdown.trelm_pct, training_pct: breakdown.training_pct };
  }
  for (const [key, member] of Object.entries(optional)) if (member !== undefined) Object.assign(qrn, { [key]: member });
  return qrn;
}

// How the proxy's usage record of an answer lands in the reply `Message`:
// the patch of a streamed turn's headers event, and the fields of a
// non-streamed (fallback) reply. Both are proxy-mode rules; in direct mode
// the headers are not read.
import type { Message, QrnData } from '../chatTypes';
import { parseQrnPayload, type ParsedOrvaHeaders } from '../orvaHeaders';

/** The proxy's own first-turn header is not used: a first turn is the page's flag and no recall. */
const isFirstTurn = (firstTurnFlag: boolean, parsed: ParsedOrvaHeaders): boolean =>
  firstTurnFlag && parsed.recallCount <= 0;

/**
 * The fields a streamed turn's headers event sets on its reply: counts and
 * amounts only above 0, texts and lists only when not empty, the trust block
 * only with a confidence above 0; the charge, customer type, balance flag,
 * mode and first-turn flag always.
 */
export function streamedUsagePatch(parsed: ParsedOrvaHeaders, firstTurnFlag: boolean): Partial<Message> {
  const patch: Partial<Message> = {};
  if (parsed.tokensSaved > 0) patch.tokensSaved = parsed.tokensSaved;
  if (parsed.tokensSavedCustomer > 0) patch.tokensSavedCustomer = parsed.tokensSavedCustomer;
  if (parsed.tokensSavedOrvaco > 0) patch.tokensSavedOrvaco = parsed.tokensSavedOrvaco;
  if (parsed.listpriceUsd > 0) patch.listpriceUsd = parsed.listpriceUsd;
  if (parsed.tier !== '') patch.tier = parsed.tier;
  if (parsed.recallCount > 0) patch.recallCount = parsed.recallCount;
  if (parsed.recallKeywords.length > 0) patch.recallKeywords = parsed.recallKeywords;
  if (parsed.recallSources.length > 0) patch.recallSources = parsed.recallSources;
  if (parsed.compressionRatio > 0) patch.compressionRatio = parsed.compressionRatio;
  if (parsed.qrn.confidence > 0) patch.qrnData = parsed.qrn;
  patch.customerCharge = parsed.customerCharge;
  if (parsed.grossSavings > 0) patch.grossSavings = parsed.grossSavings;
  if (parsed.customerSavings > 0) patch.customerSavings = parsed.customerSavings;
  if (parsed.orvacoProfit > 0) patch.orvacoProfit = parsed.orvacoProfit;
  patch.customerType = parsed.customerType;
  if (parsed.balanceAfter !== null) patch.balanceAfter = parsed.balanceAfter;
  patch.balanceEstimated = parsed.balanceEstimated;
  patch.mode = parsed.mode;
  if (parsed.billingDegradedReason !== '') patch.billingDegradedReason = parsed.billingDegradedReason;
  patch.firstTurn = isFirstTurn(firstTurnFlag, parsed);
  if (parsed.enterpriseDiscountPctApplied > 0) patch.enterpriseDiscountPctApplied = parsed.enterpriseDiscountPctApplied;
  if (parsed.requestId !== '') patch.requestId = parsed.requestId;
  if (parsed.originalTokens > 0) patch.originalTokens = parsed.originalTokens;
  if (parsed.compressedTokens > 0) patch.compressedTokens = parsed.compressedTokens;
  return patch;
}

/**
 * The trust block of a non-streamed reply: the headers' block, with the
 * body's `_qrn` object merged over it when that carries a confidence above
 * 0; none when the result's confidence is 0 or less.
 */
export function fallbackTrustBlock(headerQrn: QrnData, bodyQrn: unknown): QrnData | undefined {
  let block = headerQrn;
  if (bodyQrn !== undefined) {
    const payload = parseQrnPayload(bodyQrn);
    if ((payload.confidence ?? 0) > 0) block = { ...headerQrn, ...payload };
  }
  return block.confidence > 0 ? block : undefined;
}

/** The usage fields of a non-streamed reply in proxy mode; `bodyQrn` is the reply body's `_qrn`, if any. */
export function fallbackUsageFields(
  parsed: ParsedOrvaHeaders,
  bodyQrn: unknown,
  firstTurnFlag: boolean,
): Partial<Message> {
  const fields: Partial<Message> = {
    tokensSaved: parsed.tokensSaved,
    tokensSavedCustomer: parsed.tokensSavedCustomer,
    tokensSavedOrvaco: parsed.tokensSavedOrvaco,
    listpriceUsd: parsed.listpriceUsd,
    recallCount: parsed.recallCount,
    recallKeywords: parsed.recallKeywords,
    recallSources: parsed.recallSources,
    customerCharge: parsed.customerCharge,
    grossSavings: parsed.grossSavings,
    customerSavings: parsed.customerSavings,
    orvacoProfit: parsed.orvacoProfit,
    customerType: parsed.customerType,
    balanceAfter: parsed.balanceAfter,
    balanceEstimated: parsed.balanceEstimated,
    mode: parsed.mode,
    firstTurn: isFirstTurn(firstTurnFlag, parsed),
    requestId: parsed.requestId,
    originalTokens: parsed.originalTokens,
    compressedTokens: parsed.compressedTokens,
  };
  if (parsed.tier !== '') fields.tier = parsed.tier;
  const qrn = fallbackTrustBlock(parsed.qrn, bodyQrn);
  if (qrn !== undefined) fields.qrnData = qrn;
  if (parsed.billingDegradedReason !== '') fields.billingDegradedReason = parsed.billingDegradedReason;
  if (parsed.enterpriseDiscountPctApplied > 0) {
    fields.enterpriseDiscountPctApplied = parsed.enterpriseDiscountPctApplied;
  }
  return fields;
}

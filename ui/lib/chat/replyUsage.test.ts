import { describe, expect, it } from 'vitest';
import { parseOrvaHeaders } from '../orvaHeaders';
import { fallbackTrustBlock, fallbackUsageFields, streamedUsagePatch } from './replyUsage';

const FULL = {
  'x-orva-tokens-saved': '900',
  'x-orva-tokens-saved-customer': '540',
  'x-orva-tokens-saved-orvaco': '360',
  'x-orva-cost-basis-listprice-usd': '0.03',
  'x-orva-tier': 'premium',
  'x-orva-original-tokens': '1500',
  'x-orva-compressed-tokens': '600',
  'x-orva-gross-savings-usd': '0.01',
  'x-orva-customer-savings-usd': '0.006',
  'x-orva-customer-charge-usd': '0.002',
  'x-orva-orvaco-profit-usd': '0.004',
  'x-orva-customer-type': 'api',
  'x-orva-compression-ratio': '0.6',
  'x-orva-memory-usage': '2048',
  'x-orva-recall-count': '2',
  'x-orva-recall-keywords': 'oslo,budget',
  'x-orva-recall-sources': Buffer.from(JSON.stringify([{ snippet: 'earlier' }])).toString('base64'),
  'x-orva-balance-after': '9.5',
  'x-orva-balance-estimated': 'true',
  'x-orva-mode': 'degraded',
  'x-orva-billing-degraded': 'ledger offline',
  'x-orva-first-turn': 'true',
  'x-orva-enterprise-discount-applied-pct': '10',
  'x-orva-request-id': 'req-7',
  'x-orva-qrn-confidence': '80',
  'x-orva-qrn-level': 'high',
};

describe('streamedUsagePatch', () => {
  it('takes every field of a full header set', () => {
    const parsed = parseOrvaHeaders(FULL);
    expect(streamedUsagePatch(parsed, true)).toEqual({
      tokensSaved: 900,
      tokensSavedCustomer: 540,
      tokensSavedOrvaco: 360,
      listpriceUsd: 0.03,
      tier: 'premium',
      recallCount: 2,
      recallKeywords: ['oslo', 'budget'],
      recallSources: [{ snippet: 'earlier' }],
      compressionRatio: 0.6,
      qrnData: parsed.qrn,
      customerCharge: 0.002,
      grossSavings: 0.01,
      customerSavings: 0.006,
      orvacoProfit: 0.004,
      customerType: 'api',
      balanceAfter: 9.5,
      balanceEstimated: true,
      mode: 'degraded',
      billingDegradedReason: 'ledger offline',
      // The turn recalled something, so it is no first turn whatever the header says.
      firstTurn: false,
      enterpriseDiscountPctApplied: 10,
      requestId: 'req-7',
      originalTokens: 1500,
      compressedTokens: 600,
    });
  });

  it('sets only the always-taken fields from an empty header set', () => {
    expect(streamedUsagePatch(parseOrvaHeaders({}), true)).toEqual({
      customerCharge: 0,
      customerType: 'credit',
      balanceEstimated: false,
      mode: 'normal',
      firstTurn: true,
    });
  });

  it.each([
    ['first turn without recall', true, '0', true],
    ['first turn with recall 2', true, '2', false],
    ['later turn without recall', false, '0', false],
  ])('decides the first turn itself: %s', (_what, flag, recall, expected) => {
    const parsed = parseOrvaHeaders({ 'x-orva-recall-count': recall, 'x-orva-first-turn': String(!expected) });
    expect(streamedUsagePatch(parsed, flag).firstTurn).toBe(expected);
  });
});

describe('the non-streamed reply', () => {
  it('takes the usage fields with their defaults, dropping empty texts', () => {
    expect(fallbackUsageFields(parseOrvaHeaders({}), undefined, true)).toEqual({
      tokensSaved: 0,
      tokensSavedCustomer: 0,
      tokensSavedOrvaco: 0,
      listpriceUsd: 0,
      recallCount: 0,
      recallKeywords: [],
      recallSources: [],
      customerCharge: 0,
      grossSavings: 0,
      customerSavings: 0,
      orvacoProfit: 0,
      customerType: 'credit',
      balanceAfter: null,
      balanceEstimated: false,
      mode: 'normal',
      firstTurn: true,
      requestId: '',
      originalTokens: 0,
      compressedTokens: 0,
    });
    expect(fallbackUsageFields(parseOrvaHeaders(FULL), undefined, false)).toMatchObject({
      tier: 'premium',
      billingDegradedReason: 'ledger offline',
      enterpriseDiscountPctApplied: 10,
      qrnData: { confidence: 80, level: 'high' },
    });
  });

  const headerQrn = parseOrvaHeaders({ 'x-orva-qrn-confidence': '60', 'x-orva-qrn-level': 'medium' }).qrn;
  const noHeaderQrn = parseOrvaHeaders({}).qrn;

  // [what, trust headers, the body's _qrn, resulting confidence and level, compliance] (null: no block)
  it.each<[string, typeof headerQrn, unknown, [number, string] | null, string | undefined]>([
    ['the headers alone', headerQrn, undefined, [60, 'medium'], undefined],
    ['a body block merged over the headers', headerQrn, { confidence: { score: 90, level: 'high' }, compliance: 'ok' }, [90, 'high'], 'ok'],
    ['a bare-number confidence does not merge', headerQrn, { confidence: 90, compliance: 'ok' }, [60, 'medium'], undefined],
    ['a body block without trust headers', noHeaderQrn, { confidence: { score: 70 } }, [70, ''], undefined],
    ['no trust data anywhere', noHeaderQrn, { compliance: 'ok' }, null, undefined],
  ])('trust block: %s', (_what, fromHeaders, body, expected, compliance) => {
    const block = fallbackTrustBlock(fromHeaders, body);
    expect(block ? [block.confidence, block.level] : null).toEqual(expected);
    expect(block?.compliance).toBe(compliance);
  });
});

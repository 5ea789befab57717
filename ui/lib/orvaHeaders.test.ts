import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseOrvaHeaders, parseQrnPayload, type ParsedOrvaHeaders } from './orvaHeaders';

const base64 = (value: unknown): string => Buffer.from(JSON.stringify(value), 'utf8').toString('base64');

afterEach(() => {
  vi.restoreAllMocks();
});

describe('parseOrvaHeaders', () => {
  it('reads an answer without any X-Orva header as the defaults', () => {
    expect(parseOrvaHeaders({ 'content-type': 'text/event-stream' })).toEqual<ParsedOrvaHeaders>({
      tokensSaved: 0,
      tokensSavedCustomer: 0,
      tokensSavedOrvaco: 0,
      listpriceUsd: 0,
      tier: '',
      originalTokens: 0,
      compressedTokens: 0,
      grossSavings: 0,
      costSaved: 0,
      customerSavings: 0,
      customerCharge: 0,
      saldoTrekk: 0,
      orvacoProfit: 0,
      providerCost: 0,
      customerType: 'credit',
      compressionRatio: 0,
      memoryUsage: 0,
      recallCount: 0,
      recallKeywords: [],
      recallSources: [],
      balanceAfter: null,
      balanceEstimated: false,
      mode: 'normal',
      billingDegradedReason: '',
      firstTurn: false,
      enterpriseDiscountPctApplied: 0,
      requestId: '',
      qrn: {
        confidence: 0,
        level: '',
        sources: [],
        alignment: '',
        alignmentChecks: [],
        processId: '',
        processSteps: [],
        sourceCount: 0,
      },
    });
  });

  // [what the reader sees, headers, field, expected]
  const cases: [string, Record<string, string>, keyof ParsedOrvaHeaders, unknown][] = [
    ['integer: a plain count', { 'x-orva-tokens-saved': '1200' }, 'tokensSaved', 1200],
    ['integer: leading digits of a fraction', { 'x-orva-recall-count': '12.9' }, 'recallCount', 12],
    ['integer: digits followed by letters', { 'x-orva-memory-usage': '12kb' }, 'memoryUsage', 12],
    ['integer: white space and a sign', { 'x-orva-original-tokens': '  -3' }, 'originalTokens', -3],
    ['integer: no digit', { 'x-orva-compressed-tokens': 'abc' }, 'compressedTokens', 0],
    ['integer: empty', { 'x-orva-tokens-saved-customer': '' }, 'tokensSavedCustomer', 0],
    ['integer: too long to be finite', { 'x-orva-tokens-saved-orvaco': '9'.repeat(400) }, 'tokensSavedOrvaco', 0],
    ['number: fraction', { 'x-orva-compression-ratio': '0.42' }, 'compressionRatio', 0.42],
    ['number: exponent and trailing text', { 'x-orva-compression-ratio': '4.2e-1x' }, 'compressionRatio', 0.42],
    ['number: the word Infinity', { 'x-orva-compression-ratio': 'Infinity' }, 'compressionRatio', 0],
    ['number: overflowing exponent', { 'x-orva-enterprise-discount-applied-pct': '1e999' }, 'enterpriseDiscountPctApplied', 0],
    ['number: nothing readable', { 'x-orva-enterprise-discount-applied-pct': 'ten' }, 'enterpriseDiscountPctApplied', 0],
    ['nullable number: absent', {}, 'balanceAfter', null],
    ['nullable number: zero', { 'x-orva-balance-after': '0' }, 'balanceAfter', 0],
    ['nullable number: a balance', { 'x-orva-balance-after': '12.5' }, 'balanceAfter', 12.5],
    ['nullable number: not a number', { 'x-orva-balance-after': 'abc' }, 'balanceAfter', null],
    ['nullable number: empty', { 'x-orva-balance-after': '' }, 'balanceAfter', null],
    ['nullable number: not finite', { 'x-orva-balance-after': '-Infinity' }, 'balanceAfter', null],
    ['money: an amount', { 'x-orva-customer-charge-usd': '0.0042' }, 'customerCharge', 0.0042],
    ['money: negative raised to 0', { 'x-orva-customer-charge-usd': '-0.5' }, 'customerCharge', 0],
    ['money: not finite', { 'x-orva-saldo-trekk-usd': '1e999' }, 'saldoTrekk', 0],
    [
      'money: a present first name hides the legacy name',
      { 'x-orva-customer-charge-usd': 'abc', 'x-orva-customer-charge': '0.2' },
      'customerCharge',
      0,
    ],
    [
      'money: an empty first name hides the legacy name',
      { 'x-orva-orvaco-profit-usd': '', 'x-orva-orvaco-profit': '0.2' },
      'orvacoProfit',
      0,
    ],
    ['money: only the legacy name', { 'x-orva-gross-savings': '0.3' }, 'grossSavings', 0.3],
    ['money: legacy list price', { 'x-orva-cost-basis-listprice': '0.01' }, 'listpriceUsd', 0.01],
    ['money: legacy provider cost', { 'x-orva-provider-cost': '0.02' }, 'providerCost', 0.02],
    ['money: legacy customer savings', { 'x-orva-savings-to-customer': '0.06' }, 'customerSavings', 0.06],
    ['money: cost saved is the customer savings', { 'x-orva-customer-savings-usd': '0.06' }, 'costSaved', 0.06],
    ['text: a tier', { 'x-orva-tier': 'premium' }, 'tier', 'premium'],
    ['text: degraded reason', { 'x-orva-billing-degraded': 'ledger offline' }, 'billingDegradedReason', 'ledger offline'],
    ['boolean: YES with spaces', { 'x-orva-balance-estimated': '  YES ' }, 'balanceEstimated', true],
    ['boolean: 1', { 'x-orva-first-turn': '1' }, 'firstTurn', true],
    ['boolean: True', { 'x-orva-first-turn': 'True' }, 'firstTurn', true],
    ['boolean: on', { 'x-orva-balance-estimated': 'on' }, 'balanceEstimated', false],
    ['customer type: api', { 'x-orva-customer-type': 'api' }, 'customerType', 'api'],
    ['customer type: API is not api', { 'x-orva-customer-type': 'API' }, 'customerType', 'credit'],
    ['mode: degraded', { 'x-orva-mode': 'degraded' }, 'mode', 'degraded'],
    ['mode: first-turn', { 'x-orva-mode': 'first-turn' }, 'mode', 'first-turn'],
    ['mode: Degraded (capital D)', { 'x-orva-mode': 'Degraded' }, 'mode', 'normal'],
    ['mode: unknown', { 'x-orva-mode': 'turbo' }, 'mode', 'normal'],
    ['keyword list: trimmed, empty parts dropped', { 'x-orva-recall-keywords': ' oslo, ,budget,, fjord ' }, 'recallKeywords', ['oslo', 'budget', 'fjord']],
    ['request id: the first name', { 'x-orva-request-id': 'r-1', 'x-request-id': 'r-2' }, 'requestId', 'r-1'],
    ['request id: the plain name when the first is absent', { 'x-request-id': 'r-2' }, 'requestId', 'r-2'],
    ['request id: the plain name when the first is empty', { 'x-orva-request-id': '', 'x-request-id': 'r-2' }, 'requestId', 'r-2'],
    ['names in any case', { 'X-Orva-Tokens-Saved': '7', 'X-ORVA-TIER': 'basic' }, 'tokensSaved', 7],
  ];

  it.each(cases)('%s', (_what, headers, field, expected) => {
    expect(parseOrvaHeaders(headers)[field]).toEqual(expected);
  });

  it('reads recall sources from base64 JSON, keeping only well-formed items', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const value = base64([
      { turnNumber: 2, score: 0.5 },
      { snippet: 'Blåbærsyltetøy på skiva, sa Åse', turnNumber: 3, score: 0.75, ts: '2026-02-01T10:00:00Z' },
      { snippet: 'kept alone', turnNumber: 'three', score: Number.NaN, ts: '' },
      'not an object',
    ]);
    expect(parseOrvaHeaders({ 'x-orva-recall-sources': value }).recallSources).toEqual([
      { snippet: 'Blåbærsyltetøy på skiva, sa Åse', turnNumber: 3, score: 0.75, ts: '2026-02-01T10:00:00Z' },
      { snippet: 'kept alone' },
    ]);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    ['not base64', '%%% not base64 %%%', true],
    ['base64 of text that is not JSON', Buffer.from('snippet: hi').toString('base64'), true],
    ['base64 of an object, not a list', base64({ snippet: 'x' }), false],
    ['blank', '   ', false],
  ])('gives no recall sources for %s', (_what, value, warns) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(parseOrvaHeaders({ 'x-orva-recall-sources': value }).recallSources).toEqual([]);
    if (warns) expect(warn).toHaveBeenCalledWith('[headerParser] parseRecallSources failed:', expect.anything());
    else expect(warn).not.toHaveBeenCalled();
  });

  it('reads the trust block, leaving unknown enumeration values and empty texts absent', () => {
    const full = parseOrvaHeaders({
      'x-orva-qrn-confidence': '87',
      'x-orva-qrn-level': 'high',
      'x-orva-qrn-sources': JSON.stringify([{ type: 'recall', turn: 3 }, { type: 'web', url: 'https://example.com' }]),
      'x-orva-qrn-alignment': 'flagged',
      'x-orva-qrn-alignment-checks': JSON.stringify([{ name: 'topic_drift', status: 'flagged', value: 0.4 }]),
      'x-orva-qrn-process-id': 'p-9',
      'x-orva-qrn-process-steps': '["recall","verify"]',
      'x-orva-qrn-source-count': '2',
      'x-orva-qrn-compliance': 'not_applicable',
      'x-orva-qrn-sources-status': 'validated',
      'x-orva-qrn-status': 'partial',
      'x-orva-qrn-source': 'gpt-4o-mini',
      'x-orva-qrn-trust': 'medium',
      'x-orva-qrn-version': '2.1',
      'x-orva-qrn-data-source': 'mixed',
      'x-orva-qrn-data-source-label': 'Memory and training',
    }).qrn;
    expect(full).toEqual({
      confidence: 87,
      level: 'high',
      sources: [{ type: 'recall', turn: 3 }, { type: 'web', url: 'https://example.com' }],
      alignment: 'flagged',
      alignmentChecks: [{ name: 'topic_drift', status: 'flagged', value: 0.4 }],
      processId: 'p-9',
      processSteps: ['recall', 'verify'],
      sourceCount: 2,
      compliance: 'not_applicable',
      sourcesStatus: 'validated',
      status: 'partial',
      source: 'gpt-4o-mini',
      trust: 'medium',
      qrnVersion: '2.1',
      dataSource: 'mixed',
      dataSourceLabel: 'Memory and training',
    });

    const odd = parseOrvaHeaders({
      'x-orva-qrn-sources': '{"type":"web"}',
      'x-orva-qrn-alignment-checks': 'not json',
      'x-orva-qrn-compliance': 'OK',
      'x-orva-qrn-status': 'verified ',
      'x-orva-qrn-trust': 'extreme',
      'x-orva-qrn-data-source': 'training',
      'x-orva-qrn-source': '',
      'x-orva-qrn-version': '',
      'x-orva-qrn-data-source-label': '',
    }).qrn;
    expect(odd).toEqual({
      confidence: 0,
      level: '',
      sources: [],
      alignment: '',
      alignmentChecks: [],
      processId: '',
      processSteps: [],
      sourceCount: 0,
    });
  });

  it.each([
    ['a score', '87', 87],
    ['the top of the range', '100', 100],
    ['a score above 100, as absent', '150', 0],
    ['a negative score, as absent', '-5', 0],
  ])('reads the trust confidence of %s', (_what, value, expected) => {
    expect(parseOrvaHeaders({ 'x-orva-qrn-confidence': value }).qrn.confidence).toBe(expected);
  });

  it.each([
    ['a JSON array of texts', '["recall", "verify"]', ['recall', 'verify']],
    ['a comma list', 'recall, verify', ['recall', 'verify']],
    ['a JSON array of other values, as text', '[1, true]', ['1', 'true']],
    ['a broken JSON array, as a comma list', '[recall, verify', ['[recall', 'verify']],
    ['white space only', '   ', []],
  ])('reads process steps given as %s', (_what, value, expected) => {
    expect(parseOrvaHeaders({ 'x-orva-qrn-process-steps': value }).qrn.processSteps).toEqual(expected);
  });
});

describe('parseQrnPayload', () => {
  it('reads every field of a complete _qrn object', () => {
    expect(
      parseQrnPayload({
        confidence: { score: 91, level: 'high' },
        alignment: { status: 'passed', checks: [{ name: 'injection', status: 'passed' }] },
        sources: [{ type: 'document', title: 'Handbook' }, { type: 'recall' }],
        process: { id: 'p-1', steps: ['recall', { name: 'verify' }, { name: '' }, '', 5, {}] },
        compliance: 'ok',
        sources_status: 'available',
        data_source: 'trelm-memory',
        data_source_label: 'From memory',
        data_source_breakdown: { trelm_pct: 70, training_pct: 30 },
        unrelated: true,
      }),
    ).toEqual({
      confidence: 91,
      level: 'high',
      alignment: 'passed',
      alignmentChecks: [{ name: 'injection', status: 'passed' }],
      sources: [{ type: 'document', title: 'Handbook' }, { type: 'recall' }],
      sourceCount: 2,
      processId: 'p-1',
      processSteps: ['recall', 'verify'],
      compliance: 'ok',
      sourcesStatus: 'available',
      dataSource: 'trelm-memory',
      dataSourceLabel: 'From memory',
      dataSourceBreakdown: { trelm_pct: 70, training_pct: 30 },
    });
  });

  it.each([
    ['a bare-number confidence', { confidence: 91 }],
    ['a confidence without a numeric score', { confidence: { score: '91' } }],
    ['a confidence score above 100', { confidence: { score: 150 } }],
    ['values outside the enumerations', { compliance: 'fine', sources_status: 'gone', data_source: 'web' }],
    ['a breakdown with a text share', { data_source_breakdown: { trelm_pct: '70', training_pct: 30 } }],
    ['an empty label', { data_source_label: '' }],
    ['alignment and process that are not objects', { alignment: 'passed', process: ['recall'] }],
    ['sources that are not a list', { sources: { type: 'web' } }],
    ['null', null],
    ['a list', [{ confidence: { score: 1 } }]],
    ['a text', '{"confidence":{"score":1}}'],
  ])('finds nothing in %s', (_what, payload) => {
    expect(parseQrnPayload(payload)).toEqual({});
  });
});

// Benchmark (not a test) of the chat turn's pure work: reading a full
// X-Orva-* header set, and building the request of a long conversation
// (message list, headers and JSON body). Prints its own summary with the
// targets; run by scripts/bench (npx vitest run -c bench/vitest.config.ts).
import { afterAll, describe, it } from 'vitest';
import { buildChatMessages, buildChatRequestHeaders, buildStreamRequest } from '../lib/chat/chatRequest';
import { buildOvdSystemPrompt } from '../lib/chat/systemPrompt';
import { parseOrvaHeaders } from '../lib/orvaHeaders';

const lines: string[] = [];

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

/** Every header the proxy may send for one answer, as the host delivers them (lower case). */
const FULL_HEADERS: Record<string, string> = {
  'content-type': 'text/event-stream',
  'x-orva-tokens-saved': '1834',
  'x-orva-tokens-saved-customer': '1100',
  'x-orva-tokens-saved-orvaco': '734',
  'x-orva-cost-basis-listprice-usd': '0.0123',
  'x-orva-tier': 'premium',
  'x-orva-original-tokens': '2600',
  'x-orva-compressed-tokens': '766',
  'x-orva-gross-savings-usd': '0.0091',
  'x-orva-customer-savings-usd': '0.00546',
  'x-orva-customer-charge-usd': '0.0032',
  'x-orva-saldo-trekk-usd': '0.0032',
  'x-orva-orvaco-profit-usd': '0.00364',
  'x-orva-provider-cost-usd': '0.0021',
  'x-orva-customer-type': 'credit',
  'x-orva-compression-ratio': '0.7054',
  'x-orva-memory-usage': '48213',
  'x-orva-recall-count': '3',
  'x-orva-recall-keywords': 'budget, Oslo, office move, lease',
  'x-orva-recall-sources': Buffer.from(
    JSON.stringify([
      { snippet: 'The lease in Oslo ends in March.', turnNumber: 4, score: 0.91, ts: '2026-01-04T09:12:00Z' },
      { snippet: 'Budsjettet for flyttingen er 2,4 millioner kroner.', turnNumber: 9, score: 0.84 },
      { snippet: 'Movers quoted three weeks.', turnNumber: 12, score: 0.66 },
    ]),
  ).toString('base64'),
  'x-orva-balance-after': '41.2291',
  'x-orva-balance-estimated': 'false',
  'x-orva-mode': 'normal',
  'x-orva-billing-degraded': '',
  'x-orva-first-turn': 'false',
  'x-orva-enterprise-discount-applied-pct': '5',
  'x-orva-request-id': 'req-01J9Z4Q8W2',
  'x-orva-qrn-confidence': '87',
  'x-orva-qrn-level': 'high',
  'x-orva-qrn-sources': JSON.stringify([
    { type: 'recall', turn: 4, keywords: ['lease', 'Oslo'] },
    { type: 'pinned_fact', category: 'budget', value: '2.4M NOK' },
    { type: 'web', url: 'https://example.com/moving-guide', title: 'Moving guide' },
  ]),
  'x-orva-qrn-alignment': 'passed',
  'x-orva-qrn-alignment-checks': JSON.stringify([
    { name: 'confabulation', status: 'passed', value: 0.04 },
    { name: 'topic_drift', status: 'passed', value: 0.1 },
    { name: 'injection', status: 'passed' },
    { name: 'fact_integrity', status: 'passed', value: 0.97 },
  ]),
  'x-orva-qrn-process-id': 'qrn-7f3a',
  'x-orva-qrn-process-steps': '["recall","verify","align","score"]',
  'x-orva-qrn-source-count': '3',
  'x-orva-qrn-compliance': 'ok',
  'x-orva-qrn-sources-status': 'validated',
  'x-orva-qrn-status': 'verified',
  'x-orva-qrn-source': 'gpt-4o-mini',
  'x-orva-qrn-trust': 'high',
  'x-orva-qrn-version': '2.1',
  'x-orva-qrn-data-source': 'mixed',
  'x-orva-qrn-data-source-label': 'Memory and training data',
};

describe('chat request work', () => {
  afterAll(() => {
    console.log(lines.join('\n'));
  });

  it('parseOrvaHeaders of a full header set', () => {
    const perCallUs: number[] = [];
    let sink = 0;
    for (let run = 0; run < 21; run++) {
      const t0 = performance.now();
      for (let i = 0; i < 1000; i++) sink += parseOrvaHeaders(FULL_HEADERS).tokensSaved;
      perCallUs.push(performance.now() - t0);
    }
    if (sink === 0) throw new Error('the headers were not read');
    lines.push(`parseOrvaHeaders (${Object.keys(FULL_HEADERS).length} headers): median ${median(perCallUs).toFixed(2)} µs a call (target <= 50 µs)`);
  });

  it('building the request of a 2,000-message, 2 MB conversation', () => {
    const history = Array.from({ length: 2000 }, (_, i) => ({
      role: i % 2 ? ('assistant' as const) : ('user' as const),
      content: `Message ${i}: ${'Budsjett og flytting til Oslo — lorem ipsum dolor sit amet. '.repeat(17)}`.slice(0, 1000),
    }));
    const own = buildChatRequestHeaders({
      budgetLevel: 3,
      requestId: '6f1c2d7e-0000-4000-8000-000000000000',
      conversationId: 'conv-1',
      pinnedContextAdded: false,
      customerType: 'credit',
    });
    const times: number[] = [];
    let bytes = 0;
    for (let run = 0; run < 21; run++) {
      const t0 = performance.now();
      const messages = buildChatMessages({
        systemPrompt: buildOvdSystemPrompt('nb'),
        pinnedContent: '',
        history,
        userContent: 'Hva var budsjettet igjen?',
      });
      const req = buildStreamRequest({
        endpoint: 'https://proxy.orvaco.test',
        auth: { Authorization: 'Bearer token' },
        own,
        model: 'gpt-4o-mini',
        messages,
      });
      times.push(performance.now() - t0);
      bytes = req.body?.length ?? 0;
    }
    if (bytes < 2_000_000) throw new Error(`the body holds ${bytes} characters, not 2 MB`);
    lines.push(`chat request of 2,000 messages (${(bytes / 1e6).toFixed(1)} MB body): median ${median(times).toFixed(1)} ms (target <= 30 ms)`);
  });
});

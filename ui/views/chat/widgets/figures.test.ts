// The widgets' arithmetic and wording rules, one table per rule.
import { describe, expect, it } from 'vitest';
import type { Message } from '../../../lib/chatTypes';
import {
  compressionPercent,
  conversationSavings,
  estimateCostComparison,
  estimateTokens,
  makeCostComparison,
  orvaModeCase,
  tierTone,
} from './savingsFigures';
import { describeQrnCompliance, formatModelDisplayName, isWebAddress, qrnLevelKey, qrnScoreColor } from './trustFigures';

const reply = (fields: Partial<Message>): Message => ({ id: 'r', convId: 'c', role: 'assistant', content: '', ts: '', ...fields });

describe('the conversation savings', () => {
  it.each([
    ['the proxy count', [{ tokensSaved: 250 }], 250],
    ['before minus after without a count', [{ originalTokens: 1000, compressedTokens: 400 }], 600],
    ['after not below before', [{ originalTokens: 400, compressedTokens: 400 }], 0],
    ['one side missing', [{ originalTokens: 1000 }], 0],
    ['summed over replies', [{ tokensSaved: 100 }, { originalTokens: 50, compressedTokens: 20 }, {}], 130],
  ])('tokens: %s', (_case, replies, tokens) => {
    expect(conversationSavings(replies.map(reply)).tokens).toBe(tokens);
  });

  it.each([
    ['customer savings first', [{ customerSavings: 0.02, grossSavings: 0.05 }], 0.02],
    ['gross savings when the customer saved nothing', [{ grossSavings: 0.05 }, { grossSavings: 0.01 }], 0.06],
  ])('money: %s', (_case, replies, money) => {
    expect(conversationSavings(replies.map(reply)).money).toBeCloseTo(money, 10);
  });

  it.each([
    ['list price over charge', [{ customerCharge: 0.01, listpriceUsd: 0.03 }], 3],
    ['list price equal to the charge', [{ customerCharge: 0.01, listpriceUsd: 0.01 }], null],
    ['no charge', [{ customerCharge: 0, listpriceUsd: 0.03 }], null],
    ['no list price: charge plus savings', [{ customerCharge: 0.01, customerSavings: 0.01 }], 2],
    ['no list price and no savings', [{ customerCharge: 0.01 }], null],
  ])('multiplier: %s', (_case, replies, multiplier) => {
    const got = conversationSavings(replies.map(reply)).multiplier;
    if (multiplier === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(multiplier, 10);
  });
});

describe('the compression percentage', () => {
  it.each([
    [0.42, 42],
    [42, 42],
    [1, 99],
    [150, 99],
    [0.004, 0],
    [0.999, 99],
  ])('a ratio of %d shows %d%', (ratio, percent) => {
    expect(compressionPercent(ratio)).toBe(percent);
  });
});

describe('the own-key estimate', () => {
  it.each([
    ['', 0],
    ['abc', 1],
    ['a'.repeat(400), 100],
    ['a'.repeat(801), 201],
  ])('estimateTokens of %j characters', (text, tokens) => {
    expect(estimateTokens(text)).toBe(tokens);
  });

  it.each([
    ['the default ratio', 0.91, 0.0035, 0.003045],
    ['a ratio above 0.99 used as 0.99', 1.5, 0.0035, 0.003005],
    ['a negative ratio used as 0', -1, 0.0035, 0.0035],
  ])('100 in and 200 out at 0.005 and 0.015 with %s', (_case, ratio, without, withOrva) => {
    const got = estimateCostComparison(100, 200, 0.005, 0.015, ratio);
    expect(got.costWithoutOrva).toBeCloseTo(without, 12);
    expect(got.costWithOrva).toBeCloseTo(withOrva, 12);
  });

  it.each([
    ['a price that is not a number', [100, 200, Number.NaN, 0.015], 0.003],
    ['a negative count', [-100, 200, 0.005, 0.015], 0.003],
    ['an infinite price', [100, 200, 0.005, Infinity], 0.0005],
  ] as const)('%s counts as 0', (_case, [input, output, inPrice, outPrice], without) => {
    expect(estimateCostComparison(input, output, inPrice, outPrice, 0.5).costWithoutOrva).toBeCloseTo(without, 12);
  });

  it.each([
    [0.01, 0.03, 0.02],
    [0.03, 0.01, 0],
  ])('makeCostComparison with %d and without %d saves %d', (withOrva, without, saving) => {
    expect(makeCostComparison(withOrva, without).saving).toBeCloseTo(saving, 12);
  });
});

describe('badge tones', () => {
  it.each([
    ['premium', 'warning'],
    ['standard', 'accent'],
    ['fast', 'success'],
    ['budget', 'muted'],
    ['reasoning', 'accent2'],
    ['experimental', 'neutral'],
    ['constructor', 'neutral'],
  ])('the tier %s is %s', (tier, tone) => {
    expect(tierTone(tier)).toBe(tone);
  });

  it.each([
    ['a normal reply', 'normal', false, false, null],
    ['no mode', undefined, false, false, null],
    ['an estimated balance whatever the mode', 'passive', true, true, 'orvaMode.balanceEstimatedLabel'],
    ['an estimated balance on a normal reply', 'normal', false, true, 'orvaMode.balanceEstimatedLabel'],
    ['a first turn marked passive', 'passive', true, false, 'orvaMode.firstTurnBadge'],
    ['the first-turn mode', 'first-turn', false, false, 'orvaMode.firstTurnBadge'],
    ['passive', 'passive', false, false, 'orvaMode.passiveBadge'],
    ['passthrough', 'passthrough', false, false, 'orvaMode.passthroughBadge'],
    ['degraded', 'degraded', false, false, 'orvaMode.degradedBadge'],
  ] as const)('the billing banner for %s', (_case, mode, firstTurn, estimated, badge) => {
    expect(orvaModeCase(mode, firstTurn, estimated)?.badge ?? null).toBe(badge);
  });
});

describe('trust levels', () => {
  it.each([
    [100, '#3fb950', 'qrn.verified'],
    [90, '#3fb950', 'qrn.verified'],
    [89, '#00b4d8', 'qrn.high'],
    [70, '#00b4d8', 'qrn.high'],
    [69, '#d29922', 'qrn.medium'],
    [40, '#d29922', 'qrn.medium'],
    [39, '#f85149', 'qrn.low'],
  ])('confidence %d is %s %s', (c, colour, key) => {
    expect(qrnScoreColor(c)).toBe(colour);
    expect(qrnLevelKey(c)).toBe(key);
  });

  it.each([
    ['failed', 0, 'ok', 'qrn.complianceOk', 'passed'],
    ['passed', 3, 'failed', 'qrn.complianceFailed', 'failed'],
    ['passed', 3, 'not_applicable', 'qrn.complianceNotApplicable', 'neutral'],
    ['failed', 0, undefined, 'qrn.notEvaluated', 'neutral'],
    ['failed', 2, undefined, 'qrn.failed', 'failed'],
    ['flagged', 0, undefined, 'qrn.flagged', 'flagged'],
    ['passed', 0, undefined, 'qrn.passed', 'passed'],
    ['', 0, undefined, 'qrn.passed', 'passed'],
  ])('alignment %j with %d sources and compliance %j', (alignment, sources, compliance, key, icon) => {
    expect(describeQrnCompliance(alignment, sources, compliance)).toEqual({ key, icon });
  });
});

describe('formatModelDisplayName', () => {
  it.each([
    ['claude-3-5-sonnet', 'Anthropic / Claude 3-5 Sonnet'],
    ['gpt-4o-mini', 'OpenAI / GPT-4o Mini'],
    ['GPT-4-TURBO', 'OpenAI / GPT-4 Turbo'],
    ['o3-mini', 'OpenAI / o3 Mini'],
    ['gemini-1.5-pro', 'Google / Gemini 1.5 Pro'],
    ['mixtral-8x7b', 'Mistral / mixtral-8x7b'],
    ['grok-2', 'xAI / grok-2'],
    ['deepseek-chat', 'DeepSeek / deepseek-chat'],
    ['llama3-70b', 'Meta / llama3-70b'],
    ['anthropic/claude-3-opus', 'Anthropic / Claude 3 Opus'],
    ['acme/widget-large', 'acme / widget Large'],
    ['standin-model', 'standin-model'],
    ['acme/', 'acme'],
    ['constructor/x', 'constructor / x'],
  ])('%s is %s', (id, name) => {
    expect(formatModelDisplayName(id)).toBe(name);
  });
});

describe('source addresses', () => {
  it.each([
    ['https://example.org/a', true],
    ['http://example.org', true],
    ['HTTPS://EXAMPLE.ORG', true],
    ['javascript:alert(1)', false],
    ['data:text/html,<b>x</b>', false],
    ['file:///etc/passwd', false],
    ['example.org/page', false],
    ['', false],
  ])('%s is a link: %s', (url, link) => {
    expect(isWebAddress(url)).toBe(link);
  });
});

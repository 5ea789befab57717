// The demo page's prompts and rules, against the prompts' texts in the translation table.
import { describe, expect, it } from 'vitest';
import { TRANSLATIONS } from '../i18n/translations';
import {
  DEMO_CATEGORIES,
  DEMO_MESSAGES,
  estimatePromptTokens,
  isCollapsiblePrompt,
  numberDemoMessages,
  promptPreview,
} from './demoMessages';

const prompt = (lang: 'en' | 'nb', id: string): string =>
  (TRANSLATIONS[lang].demoMessages as unknown as Record<string, { label: string; text: string }>)[id]!.text;

describe('the prompt table', () => {
  it('lists m01 to m20 in order, 3 short, 5 business, 4 long, 3 reasoning, 2 recall and 3 Norwegian', () => {
    expect(DEMO_MESSAGES.map((m) => m.id)).toEqual(Array.from({ length: 20 }, (_, i) => 'm' + String(i + 1).padStart(2, '0')));
    expect(DEMO_CATEGORIES).toEqual(['short', 'business', 'long', 'reasoning', 'recall', 'norwegian']);
    expect(DEMO_MESSAGES.map((m) => m.category).join(',')).toBe(
      [...Array(3).fill('short'), ...Array(5).fill('business'), ...Array(4).fill('long'), ...Array(3).fill('reasoning'),
        ...Array(2).fill('recall'), ...Array(3).fill('norwegian')].join(','),
    );
  });

  it('has a label and a text for every prompt in both languages', () => {
    for (const lang of ['en', 'nb'] as const) {
      const table = TRANSLATIONS[lang].demoMessages as unknown as Record<string, { label?: string; text?: string }>;
      const missing = DEMO_MESSAGES.filter((m) => !table[m.id]?.label?.trim() || !table[m.id]?.text?.trim());
      expect(missing.map((m) => `${lang} ${m.id}`)).toEqual([]);
    }
  });
});

describe('numberDemoMessages', () => {
  it.each([
    ['all', 20, 'm01', 'm20'],
    ['recall', 2, 'm16', 'm17'],
    ['norwegian', 3, 'm18', 'm20'],
  ] as const)('numbers the %s filter from #01 in table order', (filter, count, first, last) => {
    const cards = numberDemoMessages(filter);
    expect(cards.map((c) => c.number)).toEqual(Array.from({ length: count }, (_, i) => '#' + String(i + 1).padStart(2, '0')));
    expect([cards[0]!.message.id, cards.at(-1)!.message.id]).toEqual([first, last]);
  });
});

describe('estimatePromptTokens', () => {
  it.each([
    ['', 1],
    ['abc', 1],
    ['abcd', 1],
    ['abcde', 2],
    ['x'.repeat(76), 19],
  ])('estimates %j as %i tokens', (text, tokens) => {
    expect(estimatePromptTokens(text)).toBe(tokens);
  });

  it('estimates m03 at ~19 tokens in both languages', () => {
    expect([estimatePromptTokens(prompt('en', 'm03')), estimatePromptTokens(prompt('nb', 'm03'))]).toEqual([19, 19]);
  });
});

describe('the collapse rule', () => {
  it.each([
    ['240 characters on one line', 'x'.repeat(240), false],
    ['241 characters on one line', 'x'.repeat(241), true],
    ['three short lines', 'a\nb\nc', false],
    ['four short lines', 'a\nb\nc\nd', true],
  ])('%s: collapsible %s', (_case, text, collapsible) => {
    expect(isCollapsiblePrompt(text)).toBe(collapsible);
    expect(promptPreview(text, false)).toBe(collapsible ? text.split('\n').slice(0, 3).join('\n') + '…' : text);
    expect(promptPreview(text, true)).toBe(text);
  });

  it('shows three lines of m07 and the whole single line of m18, each followed by the ellipsis', () => {
    for (const lang of ['en', 'nb'] as const) {
      const m07 = prompt(lang, 'm07');
      expect(promptPreview(m07, false)).toBe(m07.split('\n').slice(0, 3).join('\n') + '…');
      const m18 = prompt(lang, 'm18');
      expect(promptPreview(m18, false)).toBe(m18 + '…');
      expect(isCollapsiblePrompt(prompt(lang, 'm03'))).toBe(false);
    }
  });
});

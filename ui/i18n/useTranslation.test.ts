import { createElement } from 'react';
import { renderToString } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';
import { translate, type TranslationKey, useTranslation } from './useTranslation';

// The hook's only input besides the key is the store's language; the store is
// replaced by a selector over a plain state so that server rendering sees the
// value set by the test.
const state = { language: 'en' as string };
vi.mock('../store/settingsStore', () => ({
  useSettingsStore: <T>(select: (s: typeof state) => T): T => select(state),
}));

describe('translate', () => {
  it.each<[string, TranslationKey, string]>([
    ['en', 'menu.fileExit', 'Exit'],
    ['nb', 'menu.fileExit', 'Avslutt'],
    ['en', 'reports.klima.title', 'Climate Report (CSRD / ESRS E1)'],
    ['nb', 'help.categories.getting-started', 'Kom i gang'],
    ['en', 'logs.audit.categories.auth', 'Authentication'],
    ['en', 'chat.budgetLevel3', 'Balanced — recommended default'],
    ['en', 'common.errorPrefix', 'Error: '],
  ])('%s %s → %s', (language, key, text) => {
    expect(translate(language, key)).toBe(text);
  });

  it.each([
    ['a namespace', 'menu'],
    ['a group', 'reports.klima'],
    ['a group of groups', 'logs.audit.categories'],
    ['an unknown key', 'menu.noSuchKey'],
    ['an unknown namespace', 'nothing.here'],
    ['a misspelt segment', 'reprots.klima.title'],
    ['a path below a text', 'menu.fileExit.more'],
    ['the empty key', ''],
    ['a trailing dot', 'menu.fileExit.'],
    ['a budget level below the range', 'chat.budgetLevel0'],
    ['a budget level above the range', 'chat.budgetLevel6'],
    ['an inherited name', 'constructor.name'],
    ['an inherited name inside a namespace', 'menu.constructor'],
    ['a prototype accessor', '__proto__'],
    ['a prototype accessor inside a namespace', 'menu.__proto__.toString'],
    ['an Object method', 'menu.hasOwnProperty'],
    ['a String method below a text', 'menu.fileExit.length'],
  ])('answers the key itself for %s', (_what, text) => {
    // Outside the type: the lookup's own answer for a key the type check keeps out of views.
    const key = text as TranslationKey;
    expect(translate('en', key)).toBe(key);
    expect(translate('nb', key)).toBe(key);
  });

  it('takes only keys of the table at the type check', () => {
    // @ts-expect-error a misspelt key is not a TranslationKey
    expect(translate('en', 'menu.fileExt')).toBe('menu.fileExt');
    // @ts-expect-error a namespace is not a TranslationKey
    expect(translate('en', 'menu')).toBe('menu');
  });

  it.each(['de', 'EN', '', 'constructor', '__proto__', 'toString'])(
    'answers the key itself for the language "%s"',
    (language) => {
      expect(translate(language, 'menu.fileExit')).toBe('menu.fileExit');
      expect(translate(language, 'menu' as TranslationKey)).toBe('menu');
    },
  );

  it('fills no placeholder: callers replace each one, first occurrence only', () => {
    const text = translate('en', 'billing.suspension.estWarnBody');
    expect(text).toBe('Unpaid charges have reached ${amount}. Settle within {days} days to avoid suspension.');
    const half = text.replace('${amount}', '$12.00');
    expect(half).toContain('{days}');
    expect(half.replace('{days}', '7')).toBe('Unpaid charges have reached $12.00. Settle within 7 days to avoid suspension.');
  });

  it('has all five budget levels in both languages', () => {
    for (const language of ['en', 'nb']) {
      for (let level = 1; level <= 5; level++) {
        const key = `chat.budgetLevel${level as 1 | 2 | 3 | 4 | 5}` as const;
        expect(translate(language, key)).not.toBe(key);
      }
    }
  });
});

describe('useTranslation', () => {
  function Probe() {
    const { t, language } = useTranslation();
    return createElement('p', null, `${language}|${t('menu.fileExit')}|${t('missing.key' as TranslationKey)}`);
  }

  it.each([
    ['en', 'en|Exit|missing.key'],
    ['nb', 'nb|Avslutt|missing.key'],
    ['sv', 'sv|menu.fileExit|missing.key'],
  ])('reads the store language %s', (language, shown) => {
    state.language = language;
    expect(renderToString(createElement(Probe))).toContain(shown);
  });
});

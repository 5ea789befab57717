// Structure of the translation table: both languages carry the same keys in
// the same order, non-empty texts, the same placeholders per key, and the
// texts that the system fixes word for word (./fixedTexts.json: the English
// texts whose exact wording the views and their messages rely on, and the
// few Norwegian ones that are fixed as well).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { HELP_ARTICLES } from '../lib/helpContent';
import fixedTexts from './fixedTexts.json';
import { TRANSLATIONS } from './translations';

const here = dirname(fileURLToPath(import.meta.url));

/** [key, leaf] in table order; a leaf that is not a string is kept as it is. */
function flatten(node: unknown, prefix = ''): [string, unknown][] {
  if (typeof node !== 'object' || node === null) return [[prefix, node]];
  return Object.entries(node).flatMap(([name, value]) =>
    flatten(value, prefix ? `${prefix}.${name}` : name),
  );
}

const en = flatten(TRANSLATIONS.en);
const nb = flatten(TRANSLATIONS.nb);
const enText = new Map(en.map(([k, v]) => [k, v as string]));
const nbText = new Map(nb.map(([k, v]) => [k, v as string]));

/** Placeholders "{x}" and "${x}", each spelling counted on its own. */
const placeholders = (text: string): string[] => text.match(/\$?\{[A-Za-z0-9_]+\}/g) ?? [];

describe('translation table shape', () => {
  it('has the two languages only', () => {
    expect(Object.keys(TRANSLATIONS)).toEqual(['en', 'nb']);
  });

  it('flattens both languages to the same 1,484 keys in the same order', () => {
    const keys = en.map(([k]) => k);
    expect(keys).toHaveLength(1484);
    expect(new Set(keys).size).toBe(1484);
    expect(nb.map(([k]) => k)).toEqual(keys);
  });

  it('has 49 namespaces from menu to demoMessages, in the same order in both languages', () => {
    const namespaces = Object.keys(TRANSLATIONS.en);
    expect(namespaces).toHaveLength(49);
    expect(namespaces[0]).toBe('menu');
    expect(namespaces.at(-1)).toBe('demoMessages');
    expect(Object.keys(TRANSLATIONS.nb)).toEqual(namespaces);
  });

  it('has 1,231 two-part, 248 three-part and 5 four-part keys', () => {
    const byDepth = new Map<number, number>();
    for (const [k] of en) {
      const d = k.split('.').length;
      byDepth.set(d, (byDepth.get(d) ?? 0) + 1);
    }
    expect(Object.fromEntries(byDepth)).toEqual({ 2: 1231, 3: 248, 4: 5 });
  });

  it('has a non-empty string at every leaf', () => {
    const bad = [...en.map((e) => ['en', ...e]), ...nb.map((e) => ['nb', ...e])].filter(
      ([, , v]) => typeof v !== 'string' || v.trim() === '',
    );
    expect(bad).toEqual([]);
  });
});

describe('translation texts', () => {
  it('uses the same placeholders per key in both languages, none twice in one text', () => {
    const mismatched: string[] = [];
    const repeated: string[] = [];
    for (const [key, english] of enText) {
      const norwegian = nbText.get(key) ?? '';
      const a = placeholders(english).sort();
      const b = placeholders(norwegian).sort();
      if (a.join() !== b.join()) mismatched.push(`${key}: ${a.join()} / ${b.join()}`);
      for (const [lang, list] of [['en', a], ['nb', b]] as const) {
        if (new Set(list).size !== list.length) repeated.push(`${lang} ${key}`);
      }
    }
    expect(mismatched).toEqual([]);
    expect(repeated).toEqual([]);
  });

  it('keeps the placeholders that callers fill', () => {
    expect(placeholders(enText.get('billing.suspension.estWarnBody') ?? '').sort()).toEqual(['${amount}', '{days}']);
    expect(placeholders(enText.get('rateLimit.body') ?? '')).toEqual(['{seconds}']);
    expect(placeholders(enText.get('menu.aboutTpl') ?? '').sort()).toEqual(['{product}', '{tagline}', '{version}', '{website}']);
  });

  it('has exactly 11 texts with a line feed in each language', () => {
    const multiline = (m: Map<string, string>) => [...m].filter(([, v]) => v.includes('\n')).map(([k]) => k);
    const expected = [
      'menu.aboutTpl',
      'dashboard.wipeConfirm',
      'profile.wipe.confirmBody',
      'billing.apiCustomerBody',
      'billing.creditCustomerBody',
      'demoMessages.m07.text',
      'demoMessages.m09.text',
      'demoMessages.m10.text',
      'demoMessages.m11.text',
      'demoMessages.m12.text',
      'demoMessages.m17.text',
    ];
    expect(multiline(enText).sort()).toEqual([...expected].sort());
    expect(multiline(nbText).sort()).toEqual([...expected].sort());
  });

  it('lays the about text out in 8 lines', () => {
    for (const m of [enText, nbText]) {
      const lines = (m.get('menu.aboutTpl') ?? '').split('\n');
      expect(lines).toHaveLength(8);
      expect(lines[0]).toBe('{product} {version}');
      expect([lines[1], lines[3], lines[6]]).toEqual(['', '', '']);
      expect(lines[2]).toBe('{tagline}');
      expect(lines[5]).toBe('{website}');
      expect(lines[7]?.length).toBeGreaterThan(0);
    }
  });

  it('keeps the product, maker, service and feature names in Norwegian', () => {
    const names = ['Orva Vendrel', 'OrvaCo', 'TRELM', 'QRN'];
    const lost: string[] = [];
    for (const [key, english] of enText) {
      for (const name of names) {
        if (english.includes(name) && !(nbText.get(key) ?? '').includes(name)) lost.push(`${key}: ${name}`);
      }
    }
    expect(lost).toEqual([]);
  });

  it.each([
    ['English', fixedTexts.en, enText],
    ['Norwegian', fixedTexts.nb, nbText],
  ] as const)('holds every fixed %s text word for word', (_language, fixed, table) => {
    const differing = Object.entries(fixed as Record<string, string>).filter(([k, v]) => table.get(k) !== v);
    expect(differing).toEqual([]);
  });

  it('names every help category in both languages', () => {
    for (const category of new Set(HELP_ARTICLES.map((a) => a.category))) {
      expect(enText.get(`help.categories.${category}`)).toBeTruthy();
      expect(nbText.get(`help.categories.${category}`)).toBeTruthy();
    }
  });

  it('uses the same language names in both languages', () => {
    for (const m of [enText, nbText]) {
      expect([m.get('settings.languageEn'), m.get('settings.languageNb')]).toEqual(['English', 'Norsk']);
    }
  });

  it('keeps no text in a template literal', () => {
    for (const file of ['en.ts', 'nb.ts']) {
      expect(readFileSync(join(here, file), 'utf8')).not.toContain('`');
    }
    expect(enText.get('buyCredits.minWarn')).toBe('Minimum ${amount}');
  });
});

describe('texts that tell in words what a view does', () => {
  // The lab view's hint stands right above the drop-down that picks its test,
  // and its automatic model is the first available fast or budget one (not a
  // list on the left, not the cheapest model).
  it.each([
    ['lab.helpHint', 'en', /drop-down below/, /\bleft\b/],
    ['lab.helpHint', 'nb', /nedtrekkslisten under/, /venstre/],
    ['lab.modelOverrideHint', 'en', /first available fast or budget model/, /cheap/],
    ['lab.modelOverrideHint', 'nb', /første tilgjengelige raske modellen eller budsjettmodellen/, /billig/],
  ] as const)('%s (%s)', (key, language, says, never) => {
    const text = (language === 'en' ? enText : nbText).get(key) ?? '';
    expect(text).toMatch(says);
    expect(text).not.toMatch(never);
  });
});

describe('demo prompts', () => {
  const text = (m: Map<string, string>, id: string) => m.get(`demoMessages.${id}.text`) ?? '';
  const langs = [
    ['en', enText],
    ['nb', nbText],
  ] as const;

  it.each(langs)('have the sizes the demo page relies on (%s)', (_lang, m) => {
    expect(text(m, 'm03').length).toBeGreaterThanOrEqual(73);
    expect(text(m, 'm03').length).toBeLessThanOrEqual(76);
    expect(text(m, 'm07').split('\n')).toHaveLength(6);
    expect(text(m, 'm09').split('\n')).toHaveLength(21);
    expect(text(m, 'm09').length).toBeGreaterThanOrEqual(1700);
    expect(text(m, 'm09').length).toBeLessThanOrEqual(1900);
    expect(text(m, 'm11').split('\n').length).toBeGreaterThanOrEqual(24);
    expect(text(m, 'm11').split('\n').length).toBeLessThanOrEqual(26);
    expect(text(m, 'm17').split('\n')).toHaveLength(6);
    expect(text(m, 'm18')).not.toContain('\n');
    expect(text(m, 'm18').length).toBeGreaterThan(240);
    expect(text(m, 'm18').length).toBeLessThan(280);
  });

  it('mention the idiom in m18 and a short message limit in m19', () => {
    for (const [, m] of langs) {
      expect(text(m, 'm18')).toContain('bjørnetjeneste');
      expect(text(m, 'm19')).toContain('200');
    }
  });
});

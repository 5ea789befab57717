// Key lookup for every view. Placeholders ("{n}", "${amount}") are plain text:
// callers replace them after the lookup.
import { useMemo } from 'react';
import { useSettingsStore } from '../store/settingsStore';
import { TRANSLATIONS, type TranslationKey } from './translations';

export type { TranslationKey } from './translations';

const hasOwn = (obj: object, name: string): boolean => Object.prototype.hasOwnProperty.call(obj, name);

/**
 * The text of `key` ("namespace.name", up to two group levels between) in
 * `language`. Answers the key itself when the language is unknown, a segment
 * names no own member, or the path ends at a namespace or group. Only own
 * members count, so "constructor.name" never reaches Object's prototype.
 * Never throws, never logs, never falls back to another language.
 */
export function translate(language: string, key: TranslationKey): string {
  let node: unknown = TRANSLATIONS;
  for (const segment of [language, ...key.split('.')]) {
    if (typeof node !== 'object' || node === null || !hasOwn(node, segment)) return key;
    node = (node as Record<string, unknown>)[segment];
  }
  return typeof node === 'string' ? node : key;
}

/** {t, language} for the settings store's interface language; re-renders when it changes. */
export function useTranslation(): { t: (key: TranslationKey) => string; language: string } {
  const language = useSettingsStore((s) => s.language);
  const t = useMemo(() => (key: TranslationKey) => translate(language, key), [language]);
  return { t, language };
}

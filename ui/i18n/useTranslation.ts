// Key lookup for every view. Placeholders ("{n}", "${amount}") are plain text:
// callers replace them after the lookup.
import { useMemo } from 'react';
import { useSettingsStore } from '../store/settingsStore';
import { translate, type TranslationKey } from './translations';

export { translate, type TranslationKey } from './translations';

/** {t, language} for the settings store's interface language; re-renders when it changes. */
export function useTranslation(): { t: (key: TranslationKey) => string; language: string } {
  const language = useSettingsStore((s) => s.language);
  const t = useMemo(() => (key: TranslationKey) => translate(language, key), [language]);
  return { t, language };
}

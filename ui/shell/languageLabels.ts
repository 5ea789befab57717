// The language switch's short labels: "EN" and "NO" in both languages.
import type { Language } from '../store/settingsStore';

export const LANGUAGE_SHORT_LABELS: Record<Language, string> = { en: 'EN', nb: 'NO' };

// The language of the error screen when the settings store cannot be read.
import { SETTINGS_STORAGE_KEY } from '../store/settingsStore';

/** The `language` inside the `state` of the stored settings entry; "en" when absent, invalid or unreadable. */
export function readInitialLanguage(storage: Pick<Storage, 'getItem'> | undefined = globalThis.localStorage): 'en' | 'nb' {
  try {
    const stored: unknown = JSON.parse(storage?.getItem(SETTINGS_STORAGE_KEY) ?? 'null');
    const language = (stored as { state?: { language?: unknown } } | null)?.state?.language;
    return language === 'nb' ? 'nb' : 'en';
  } catch {
    return 'en';
  }
}

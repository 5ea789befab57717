// What the stored settings say of the page's appearance, read before the
// settings store is there: the error screen's language when the store
// cannot be read, and the theme of the document's first frame.
import { SETTINGS_STORAGE_KEY } from '../store/settingsStorageKey';

type StorageReader = Pick<Storage, 'getItem'> | undefined;

/** The `state` of the stored settings entry; undefined when absent or unreadable. */
function storedState(storage: StorageReader): Record<string, unknown> | undefined {
  try {
    const stored: unknown = JSON.parse(storage?.getItem(SETTINGS_STORAGE_KEY) ?? 'null');
    const state = (stored as { state?: unknown } | null)?.state;
    return state !== null && typeof state === 'object' ? (state as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

/** The `language` inside the `state` of the stored settings entry; "en" when absent, invalid or unreadable. */
export function readInitialLanguage(storage: StorageReader = globalThis.localStorage): 'en' | 'nb' {
  return storedState(storage)?.language === 'nb' ? 'nb' : 'en';
}

/**
 * Whether the page opens dark: as the settings store will hydrate its
 * `theme` (dark unless a stored theme says otherwise), so the first frame
 * is already in the user's theme.
 */
export function readInitialDark(storage: StorageReader = globalThis.localStorage): boolean {
  const state = storedState(storage);
  return state === undefined || !('theme' in state) || state.theme === 'dark';
}

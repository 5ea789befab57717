// The account's copy of the theme, language and currency follows the
// user's changes in this page. Per field, the first value seen while
// connected is only remembered (it came from the server or from before the
// sign-in); every later value that differs is remembered and pushed. The
// memory outlives a logout, so a new sign-in pushes what changed meanwhile.
import { useEffect, useRef } from 'react';
import { useSettingsStore } from '../store/settingsStore';
import { startupServices } from './startupServices';

function usePushOnChange<T>(value: T, connected: boolean, push: (value: T) => Promise<void>): void {
  const seen = useRef<{ value: T } | null>(null);
  useEffect(() => {
    if (!connected) return;
    if (seen.current === null) {
      seen.current = { value };
      return;
    }
    if (Object.is(seen.current.value, value)) return;
    seen.current = { value };
    // The push queues itself when the server is unreachable; the local value stands either way.
    void push(value).catch(() => undefined);
  }, [value, connected, push]);
}

export function usePreferencePushes(): void {
  const connected = useSettingsStore((s) => s.isConnectedToOrvaco);
  const theme = useSettingsStore((s) => s.theme);
  const language = useSettingsStore((s) => s.language);
  const currency = useSettingsStore((s) => s.currency);
  usePushOnChange(theme, connected, startupServices.pushTheme);
  usePushOnChange(language, connected, startupServices.pushLanguage);
  usePushOnChange(currency, connected, startupServices.pushCurrency);
}

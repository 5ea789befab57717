// The update check behind the update banner: once the host has told the
// application's version, at once, every 30 minutes and at every window
// focus. A reply replaces what is known (kept only when newer than the
// running version); no reply keeps it.
import { useCallback, useEffect, useState } from 'react';
import { getVersion } from '../lib/host/window';
import { fetchLatestVersion, isNewerVersion, UPDATE_CHECK_INTERVAL_MS, type LatestVersion } from '../lib/updateCheck';
import { useSettingsStore } from '../store/settingsStore';

export interface UpdateCheck {
  /** The newer version to offer, or null. */
  latest: LatestVersion | null;
  /** Hides the banner until the page starts again. */
  dismiss(): void;
  /** Hides it until a newer version than this one is published. */
  skip(): void;
}

export function useUpdateCheck(): UpdateCheck {
  const [current, setCurrent] = useState<string | null>(null);
  const [known, setKnown] = useState<LatestVersion | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const skipped = useSettingsStore((s) => s.skippedUpdateVersion);
  const setSkipped = useSettingsStore((s) => s.setSkippedUpdateVersion);

  useEffect(() => {
    getVersion().then(setCurrent, (e: unknown) => console.warn('[updateCheck] the application version is unknown:', e));
  }, []);

  useEffect(() => {
    if (current === null) return undefined;
    let live = true;
    const check = async () => {
      const reply = await fetchLatestVersion();
      if (!live || reply === null) return;
      setKnown(isNewerVersion(current, reply.version) ? reply : null);
    };
    void check();
    const timer = setInterval(() => void check(), UPDATE_CHECK_INTERVAL_MS);
    const onFocus = () => void check();
    window.addEventListener('focus', onFocus);
    return () => {
      live = false;
      clearInterval(timer);
      window.removeEventListener('focus', onFocus);
    };
  }, [current]);

  const dismiss = useCallback(() => setDismissed(true), []);
  const skip = useCallback(() => {
    if (known) setSkipped(known.version);
  }, [known, setSkipped]);
  const shown = known && !dismissed && known.version !== skipped ? known : null;
  return { latest: shown, dismiss, skip };
}

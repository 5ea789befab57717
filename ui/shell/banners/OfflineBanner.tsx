// The connectivity banner of every window: probes the account server at
// mount, every 30 s, at window focus and when the network comes back, and
// says so while it is unreachable, then briefly that it is back.
import { Wifi, WifiOff } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { HEALTH_PROBE_INTERVAL_MS, probeAccountServer } from '../../lib/connectivity';
import { useSettingsStore } from '../../store/settingsStore';

export const RECONNECTED_BANNER_MS = 4000;

export type Connectivity = 'online' | 'offline' | 'checking';

const networkUp = () => (typeof navigator === 'undefined' ? true : navigator.onLine);

export function OfflineBanner() {
  const { t } = useTranslation();
  const authUrl = useSettingsStore((s) => s.authUrl);
  const setReachable = useSettingsStore((s) => s.setVm1Reachable);
  const [state, setState] = useState<Connectivity>(() => (networkUp() ? 'online' : 'offline'));
  const [reconnected, setReconnected] = useState(false);
  const current = useRef(state);
  // The last state set, not counting "checking": "back online" follows "offline" only.
  const lastSettled = useRef<Connectivity>(state);
  const reconnectedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    let live = true;
    const settle = (next: 'online' | 'offline') => {
      if (!live) return;
      setReachable(next === 'online');
      if (lastSettled.current === 'offline' && next === 'online') {
        setReconnected(true);
        clearTimeout(reconnectedTimer.current);
        reconnectedTimer.current = setTimeout(() => setReconnected(false), RECONNECTED_BANNER_MS);
      }
      lastSettled.current = next;
      current.current = next;
      setState(next);
    };
    const check = async () => {
      if (!networkUp()) {
        settle('offline');
        return;
      }
      if (current.current !== 'online') {
        current.current = 'checking';
        setState('checking');
      }
      settle((await probeAccountServer(authUrl)) ? 'online' : 'offline');
    };
    const onCheck = () => void check();
    const onOffline = () => settle('offline');
    void check();
    const timer = setInterval(onCheck, HEALTH_PROBE_INTERVAL_MS);
    window.addEventListener('focus', onCheck);
    window.addEventListener('online', onCheck);
    window.addEventListener('offline', onOffline);
    return () => {
      live = false;
      clearInterval(timer);
      window.removeEventListener('focus', onCheck);
      window.removeEventListener('online', onCheck);
      window.removeEventListener('offline', onOffline);
    };
  }, [authUrl, setReachable]);

  useEffect(() => () => clearTimeout(reconnectedTimer.current), []);

  const box = 'fixed top-2 left-1/2 z-[60] flex -translate-x-1/2 items-start gap-3 rounded-lg border px-4 py-2.5 shadow-lg';
  if (state === 'offline') {
    return (
      <div role="status" data-testid="offline-banner" className={`${box} border-orva-warning/40 bg-orva-light-bg dark:bg-orva-dark-surface`}>
        <WifiOff size={18} aria-hidden className="mt-0.5 shrink-0 text-orva-warning" />
        <div className="text-sm">
          <p className="font-semibold text-orva-warning">{t('offline.bannerTitle')}</p>
          <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('offline.bannerSubtitle')}</p>
        </div>
      </div>
    );
  }
  if (reconnected) {
    return (
      <div role="status" data-testid="reconnected-banner" className={`${box} border-orva-success/40 bg-orva-light-bg dark:bg-orva-dark-surface`}>
        <Wifi size={18} aria-hidden className="mt-0.5 shrink-0 text-orva-success" />
        <div className="text-sm">
          <p className="font-semibold text-orva-success">{t('offline.reconnectedTitle')}</p>
          <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('offline.reconnectedSubtitle')}</p>
        </div>
      </div>
    );
  }
  return null;
}

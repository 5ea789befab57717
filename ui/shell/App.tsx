// The page's root component: the start-up sequence behind a splash, the
// document's theme and language and their pushes to the account, the
// connectivity banner, the low-balance notification, the quick-chat
// hand-over, then the routes.
import { useEffect, useState } from 'react';
import { currentWindowLabel } from '../lib/host/channel';
import { getVersion } from '../lib/host/window';
import { useLowBalanceToast } from '../hooks/useLowBalanceToast';
import { useKnowledgeStore } from '../store/knowledgeStore';
import { useSettingsStore } from '../store/settingsStore';
import { syncProviderKeysFromVM1 } from '../lib/providerKeys';
import { AppRoutes } from './AppRoutes';
import { OfflineBanner } from './banners/OfflineBanner';
import { Splash } from './Splash';
import { useQuickChatHandOver } from './quickChatHandOver';
import { startPage, stopPage, type StartupOutcome } from './startup';
import { startupServices } from './startupServices';
import { usePreferencePushes } from './usePreferencePushes';

/** The root element carries `dark` exactly in the dark theme, and the interface language ("no" for Bokmål). */
function useDocumentAppearance(): void {
  const theme = useSettingsStore((s) => s.theme);
  const language = useSettingsStore((s) => s.language);
  useEffect(() => {
    document.documentElement.classList.toggle('dark', theme === 'dark');
  }, [theme]);
  useEffect(() => {
    document.documentElement.lang = language === 'nb' ? 'no' : 'en';
  }, [language]);
}

/** Whenever the page is (or becomes) connected: the user's conversations, documents and provider keys, in the background. */
function useConnectedLoads(): void {
  const connected = useSettingsStore((s) => s.isConnectedToOrvaco);
  useEffect(() => {
    if (!connected) return;
    void startupServices.loadConversations().catch((e: unknown) => console.warn('[App] chatStore load failed:', e));
    useKnowledgeStore
      .getState()
      .loadDocuments()
      .catch((e: unknown) => console.warn('[App] knowledgeStore load failed:', e));
    void syncProviderKeysFromVM1().catch(() => undefined);
  }, [connected]);
}

/**
 * Hidden facts for the end-to-end suite: the frame is up, the host's
 * version, and how the start-up's database access went.
 */
function ReadyMarker({ outcome }: { outcome: StartupOutcome }) {
  const [version, setVersion] = useState('');
  useEffect(() => {
    getVersion().then(setVersion, () => setVersion(''));
  }, []);
  return (
    <div hidden data-testid="main-frame">
      <span data-testid="version">{version}</span>
      {outcome.failure === null ? <span data-testid="db-ready" /> : <span data-testid="db-error">{outcome.failure}</span>}
    </div>
  );
}

export function App() {
  const [outcome, setOutcome] = useState<StartupOutcome | null>(null);
  // First of the effects: the start-up holds the reads of the user's rows
  // until it has settled whose they are, before the loads below ask.
  useEffect(() => {
    let mounted = true;
    void startPage(currentWindowLabel()).then((o) => {
      if (!mounted) return;
      setOutcome(o);
      performance.mark('ovd-first-screen');
    });
    return () => {
      mounted = false;
      stopPage();
    };
  }, []);
  useDocumentAppearance();
  usePreferencePushes();
  useConnectedLoads();
  useLowBalanceToast();
  useQuickChatHandOver();
  return (
    <>
      <OfflineBanner />
      {outcome ? (
        <>
          <AppRoutes />
          <ReadyMarker outcome={outcome} />
        </>
      ) : (
        <Splash />
      )}
    </>
  );
}

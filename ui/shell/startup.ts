// The page's start-up sequence. Each window's page runs it once, when its
// root first mounts: its own stores, timers and workers. Every step is
// guarded and logged with an "[App]" warning, so no failure keeps the page
// on its splash.
import { openDatabase } from '../lib/startup/openDatabase';
import { announceLanguageToQuickChat, followLanguageOfMainWindow, type LanguageSource } from '../lib/languageSharing';
import { loadSetting } from '../lib/persistence';
import { hydrateSecretsFromKeychain } from '../lib/secrets';
import { connectSettingsServices, followSettingsFromOtherWindows, useSettingsStore } from '../store/settingsStore';

export interface StartupOutcome {
  /** The failure that ended the sequence before its account part (the database open, in practice), or null. */
  failure: string | null;
}

const storeLanguage: LanguageSource = {
  current: () => useSettingsStore.getState().language,
  onChange: (listener) =>
    useSettingsStore.subscribe((s, previous) => {
      if (s.language !== previous.language) listener(s.language);
    }),
};

/**
 * The main sequence: secrets, the proxy key's connected flag, the first
 * database access with the stored e-mail. A failure there ends it at once
 * ("[App] Startup sync skipped:"), so the account part does not run.
 */
export async function runMainSequence(): Promise<StartupOutcome> {
  try {
    await hydrateSecretsFromKeychain();
    const state = useSettingsStore.getState();
    if (state.orvaApiKey) state.setConnectedToOrvaco(true);
    // Opens, migrates and seeds the database.
    await openDatabase();
    const email = await loadSetting('USER_EMAIL');
    if (email) useSettingsStore.getState().setUserEmail(email);
  } catch (e) {
    console.warn('[App] Startup sync skipped:', e);
    return { failure: e instanceof Error ? e.message : String(e) };
  }
  return { failure: null };
}

/** The two windows share the interface language through app events: main announces, the quick chat follows. */
function shareLanguage(windowLabel: string): void {
  if (windowLabel === 'main') {
    announceLanguageToQuickChat(storeLanguage).catch((e: unknown) =>
      console.warn('[App] sharing the language with the quick-chat window failed:', e),
    );
  } else {
    followSettingsFromOtherWindows(window);
    followLanguageOfMainWindow((language) => useSettingsStore.getState().setLanguage(language)).catch((e: unknown) =>
      console.warn('[App] following the main window’s language failed:', e),
    );
  }
}

let started: Promise<StartupOutcome> | null = null;

/** Starts the page once; later calls get the same outcome. Resolves when the splash may end. */
export function startPage(windowLabel: string): Promise<StartupOutcome> {
  started ??= (async () => {
    connectSettingsServices();
    shareLanguage(windowLabel);
    return runMainSequence();
  })();
  return started;
}

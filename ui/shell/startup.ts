// The page's start-up sequence. Each window's page runs it once, when its
// root first mounts: its own stores, timers and workers. Every step is
// guarded and logged with an "[App]" warning, so no failure keeps the page
// on its splash.
import { applyProfile } from '../hooks/applyProfile';
import { bindLabModelSource } from '../lab/helpers';
import { fetchOrvaKey, fetchProfile, syncUserIdFromIdToken } from '../lib/accountProfile';
import { isAuthenticated, startSilentRenewTimer, stopSilentRenewTimer } from '../lib/authService';
import { getBillingSettings } from '../lib/billingSettings';
import * as catalogClient from '../lib/catalogClient';
import { bindBillingSettingsReader } from '../lib/chat/turnServices';
import { bindProviderCatalog } from '../lib/chatClient';
import { bootstrapDesignTokens, installDesignTokensFocusSync } from '../lib/designTokens';
import { setModelCacheReload } from '../lib/apiSettingsSync';
import { announceLanguageToQuickChat, followLanguageOfMainWindow, type LanguageSource } from '../lib/languageSharing';
import { holdCurrentUserUntil } from '../lib/db/currentUser';
import { loadSetting } from '../lib/persistence';
import { syncProviderKeysFromVM1 } from '../lib/providerKeys';
import { hydrateSecretsFromKeychain, saveOrvaApiKey } from '../lib/secrets';
import { openDatabase } from '../lib/startup/openDatabase';
import { withinTimeLimit } from '../lib/timeLimit';
import { startupServices as services } from './startupServices';
import {
  connectSettingsServices,
  followSettingsFromOtherWindows,
  useSettingsStore,
  type SettingsState,
} from '../store/settingsStore';
import { reloadModelsForAccountChange, useModelStore } from '../store/modelStore';

/** The limit of each account-server call of the start-up that has none of its own. */
export const STARTUP_CALL_LIMIT_MS = 10_000;
/** The longest the splash waits for the account part; the rest goes on behind the routes. */
export const ACCOUNT_PART_SPLASH_LIMIT_MS = 15_000;
/** The background profile retries after a failed load: 2 s, then 5 s later. */
export const PROFILE_RETRY_DELAYS_MS = [2_000, 5_000] as const;

export interface StartupOutcome {
  /** The failure that ended the sequence before its account part (the database open, in practice), or null. */
  failure: string | null;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Loads and applies the profile; true when one was applied. */
async function loadProfile(current: Pick<SettingsState, 'language' | 'currency'>): Promise<boolean> {
  try {
    const profile = await fetchProfile();
    if (!profile) return false;
    applyProfile(profile, current);
    return true;
  } catch {
    return false;
  }
}

/** Two more tries after a failed load, unless signed out meanwhile. Not awaited. */
async function retryProfile(current: Pick<SettingsState, 'language' | 'currency'>): Promise<void> {
  for (const delay of PROFILE_RETRY_DELAYS_MS) {
    await sleep(delay);
    if (!(await isAuthenticated())) return;
    if (await loadProfile(current)) return;
  }
}

/**
 * With a stored sign-in: the renewal timer, the connected flag and the welcome-back toast, the proxy key when none was stored, the
 * exchange rates, the profile (retried in the background), the provider
 * keys, the forced pull of the account preferences. The proxy key, the
 * rates and the pull each get 10 s, like the profile. A failure ends this
 * part with "[App] auth bootstrap skipped:".
 */
async function runAccountPart(initial: SettingsState): Promise<void> {
  try {
    if (!(await isAuthenticated())) return;
    startSilentRenewTimer();
    const s = useSettingsStore.getState();
    s.setConnectedToOrvaco(true);
    s.setWelcomeBackPending(true);
    if (!initial.orvaApiKey) {
      try {
        const key = await withinTimeLimit(fetchOrvaKey(), STARTUP_CALL_LIMIT_MS, 'fetchOrvaKey timeout');
        if (key) saveOrvaApiKey(key);
      } catch {
        // The chat asks for the key again when it needs one.
      }
    }
    await withinTimeLimit(services.fetchExchangeRates(), STARTUP_CALL_LIMIT_MS, 'fetchExchangeRates timeout').catch(
      () => undefined,
    );
    if (!(await loadProfile(initial))) void retryProfile(initial);
    void syncProviderKeysFromVM1().catch(() => undefined);
    try {
      await withinTimeLimit(services.bootstrapApiSettings(true), STARTUP_CALL_LIMIT_MS, 'bootstrapApiSettings timeout');
    } catch (e) {
      console.warn('[App] apiSettings bootstrap skipped:', e);
    }
  } catch (e) {
    console.warn('[App] auth bootstrap skipped:', e);
  }
}

let releaseUserReads: (() => void) | null = null;

/**
 * From now until the start-up has settled the identity, every read of the
 * current user waits (see `holdCurrentUserUntil`), so nothing reads a
 * user-owned table as the previous account's. Once per start.
 */
function holdUserReadsUntilSettled(): void {
  if (releaseUserReads) return;
  holdCurrentUserUntil(new Promise<void>((resolve) => (releaseUserReads = resolve)));
}

function letUserReadsGoOn(): void {
  releaseUserReads?.();
  releaseUserReads = null;
}

/**
 * With a stored sign-in, the database's identity (`USER_ID` and
 * `USER_EMAIL`) becomes the stored ID token's before anything reads a
 * user-owned table; then those reads may go on, whatever happened.
 */
async function settleIdentity(): Promise<void> {
  try {
    if (await isAuthenticated()) await syncUserIdFromIdToken();
  } finally {
    letUserReadsGoOn();
  }
}

/**
 * The main sequence: secrets, the proxy key's connected flag, the first
 * database access, the identity of the stored sign-in with the stored
 * e-mail, then the account part. A failure before the account part ends
 * the sequence at once ("[App] Startup sync skipped:"). Resolves when the
 * splash may end: at the latest 15 s into the account part, which then
 * goes on in the background.
 */
export async function runMainSequence(): Promise<StartupOutcome> {
  holdUserReadsUntilSettled();
  let initial: SettingsState;
  try {
    await hydrateSecretsFromKeychain();
    initial = useSettingsStore.getState();
    if (initial.orvaApiKey) initial.setConnectedToOrvaco(true);
    // Opens, migrates and seeds the database.
    await openDatabase();
    await settleIdentity();
    const email = await loadSetting('USER_EMAIL');
    if (email) useSettingsStore.getState().setUserEmail(email);
  } catch (e) {
    console.warn('[App] Startup sync skipped:', e);
    return { failure: e instanceof Error ? e.message : String(e) };
  } finally {
    letUserReadsGoOn();
  }
  await Promise.race([runAccountPart(initial), sleep(ACCOUNT_PART_SPLASH_LIMIT_MS)]);
  return { failure: null };
}

const storeLanguage: LanguageSource = {
  current: () => useSettingsStore.getState().language,
  onChange: (listener) =>
    useSettingsStore.subscribe((s, previous) => {
      if (s.language !== previous.language) listener(s.language);
    }),
};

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
const removers: (() => void)[] = [];

/**
 * Starts the page once; later calls get the same outcome. Beside the main
 * sequence, none awaited by it: the model store, the outbox worker, the
 * preferences' and design tokens' focus syncs, the catalogue poll.
 */
export function startPage(windowLabel: string): Promise<StartupOutcome> {
  started ??= (async () => {
    holdUserReadsUntilSettled();
    connectSettingsServices();
    services.connectChat();
    shareLanguage(windowLabel);
    void services.loadModelStore().catch((e: unknown) => console.warn('[App] modelStore bootstrap failed:', e));
    void services.startOutboxWorker().catch((e: unknown) => console.warn('[App] outbox worker failed to start:', e));
    removers.push(services.installApiSettingsFocusSync());
    void bootstrapDesignTokens().then(() => removers.push(installDesignTokensFocusSync()));
    bindProviderCatalog(catalogClient);
    bindBillingSettingsReader(() => getBillingSettings());
    setModelCacheReload(reloadModelsForAccountChange);
    bindLabModelSource({
      getAvailableModels: () => useModelStore.getState().getAvailableModels(),
      getDefaultModelForProvider: catalogClient.getDefaultModelForProvider,
    });
    services.startCatalogVersionPolling();
    return runMainSequence();
  })();
  return started;
}

/** The page is torn down: its timers, poll and focus handlers go. */
export function stopPage(): void {
  stopSilentRenewTimer();
  services.stopCatalogVersionPolling();
  for (const remove of removers.splice(0)) remove();
}

// The page's start-up, one entry per window. Each runs once per page (the
// development build mounts the root twice) and wires the stores to their
// services and to the other window explicitly: importing a store does
// nothing by itself.
import { announceLanguageToQuickChat, followLanguageOfMainWindow, type LanguageSource } from '../lib/languageSharing';
import { startCatalogVersionPolling } from '../lib/catalogVersionPoller';
import { openDatabase } from '../lib/startup/openDatabase';
import { reloadModelsForAccountChange, useModelStore } from '../store/modelStore';
import { connectSettingsServices, followSettingsFromOtherWindows, useSettingsStore } from '../store/settingsStore';

const storeLanguage: LanguageSource = {
  current: () => useSettingsStore.getState().language,
  onChange: (listener) =>
    useSettingsStore.subscribe((s, previous) => {
      if (s.language !== previous.language) listener(s.language);
    }),
};

/** The root element's language attribute follows the interface language ("no" for Norwegian Bokmål). */
function followDocumentLanguage(): void {
  const apply = (language: string) => {
    document.documentElement.lang = language === 'nb' ? 'no' : 'en';
  };
  apply(storeLanguage.current());
  storeLanguage.onChange(apply);
}

/** The model catalogue, then the user's preferences and entitlements, in that order. */
async function loadModelLists(): Promise<void> {
  const models = useModelStore.getState();
  await models.loadModels();
  await models.loadPreferences();
  await models.loadAllowedModels();
}

let mainStart: Promise<void> | null = null;
let quickChatStarted = false;

/** The main window: resolves when the database is open and seeded, rejects with that step's failure. */
export function startMainPage(): Promise<void> {
  mainStart ??= (async () => {
    connectSettingsServices();
    followDocumentLanguage();
    loadModelLists().catch((e: unknown) => console.warn('[App] modelStore bootstrap failed:', e));
    startCatalogVersionPolling(reloadModelsForAccountChange);
    announceLanguageToQuickChat(storeLanguage).catch((e: unknown) =>
      console.warn('[startup] sharing the language with the quick-chat window failed:', e),
    );
    await openDatabase();
  })();
  return mainStart;
}

/** The quick-chat window: follows the main window's settings (web storage) and its language (app events). */
export function startQuickChatPage(): void {
  if (quickChatStarted) return;
  quickChatStarted = true;
  connectSettingsServices();
  followDocumentLanguage();
  followSettingsFromOtherWindows(window);
  followLanguageOfMainWindow((language) => useSettingsStore.getState().setLanguage(language)).catch((e: unknown) =>
    console.warn('[startup] following the main window’s language failed:', e),
  );
}

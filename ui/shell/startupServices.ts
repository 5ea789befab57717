// The start-up's calls into services that other parts of the page own: the
// model store, the outbox worker, the exchange rates, the account-preferences
// sync and its pushes, the catalogue's version poll and the chat store. The
// start-up (startup.ts, App.tsx) decides when each runs, how long it may take
// and what its failure logs; this object is the one place that says what
// each call does. Until a service is part of the page its entry does nothing
// and succeeds. Tests replace entries with spies.
import {
  bootstrapApiSettings,
  installApiSettingsFocusSync,
  pushCurrency,
  pushLanguage,
  pushTheme,
} from '../lib/apiSettingsSync';
import { startOutboxWorker } from '../lib/outbox';
import type { CurrencySetting, Language, Theme } from '../lib/settingsTypes';

export interface StartupServices {
  /** The model store's `loadModels`, `loadPreferences` and `loadAllowedModels`, in order, each awaited. */
  loadModelStore(): Promise<void>;
  startOutboxWorker(): Promise<void>;
  fetchExchangeRates(): Promise<void>;
  /** The pull of the account preferences; `force` skips its throttle. */
  bootstrapApiSettings(force: boolean): Promise<void>;
  /** Installs the preferences' pull on window focus; the remover. */
  installApiSettingsFocusSync(): () => void;
  startCatalogVersionPolling(): void;
  stopCatalogVersionPolling(): void;
  pushTheme(theme: Theme): Promise<void>;
  pushLanguage(language: Language): Promise<void>;
  pushCurrency(currency: CurrencySetting): Promise<void>;
  /** The chat store's `loadFromDb`. */
  loadConversations(): Promise<void>;
  /** The chat store's `setActiveConversation(convId, { skipLoad: false })`. */
  openConversation(convId: string): void;
}

const none = async (): Promise<void> => undefined;

export const startupServices: StartupServices = {
  loadModelStore: none,
  startOutboxWorker: async () => startOutboxWorker(),
  fetchExchangeRates: none,
  bootstrapApiSettings,
  installApiSettingsFocusSync,
  startCatalogVersionPolling: () => undefined,
  stopCatalogVersionPolling: () => undefined,
  pushTheme,
  pushLanguage,
  pushCurrency,
  loadConversations: none,
  openConversation: () => undefined,
};

// The start-up's calls into services that other parts of the page own: the
// model store, the outbox worker, the exchange rates, the account-preferences
// sync and its pushes, the catalogue's version poll and the chat store. The
// start-up (startup.ts, App.tsx) decides when each runs, how long it may take
// and what its failure logs; this object is the one place that says what
// each call does. Tests replace entries with spies.
import {
  bootstrapApiSettings,
  installApiSettingsFocusSync,
  pushCurrency,
  pushLanguage,
  pushTheme,
} from '../lib/apiSettingsSync';
import { startCatalogVersionPolling, stopCatalogVersionPolling } from '../lib/catalogVersionPoller';
import { fetchExchangeRates } from '../lib/exchangeRates';
import { startOutboxWorker } from '../lib/outbox';
import type { CurrencySetting, Language, Theme } from '../lib/settingsTypes';
import { connectChatServices, useChatStore } from '../store/chatStore';
import { reloadModelsForAccountChange, useModelStore } from '../store/modelStore';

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
  /** Binds the chat services to the chat store and the picker's model list. */
  connectChat(): void;
  /** The chat store's `loadFromDb`. */
  loadConversations(): Promise<void>;
  /** The chat store's `setActiveConversation(convId, { skipLoad: false })`. */
  openConversation(convId: string): void;
}

export const startupServices: StartupServices = {
  async loadModelStore() {
    const models = useModelStore.getState();
    await models.loadModels();
    await models.loadPreferences();
    await models.loadAllowedModels();
  },
  startOutboxWorker: async () => startOutboxWorker(),
  fetchExchangeRates: async () => {
    await fetchExchangeRates();
  },
  bootstrapApiSettings,
  installApiSettingsFocusSync,
  startCatalogVersionPolling: () => startCatalogVersionPolling(reloadModelsForAccountChange),
  stopCatalogVersionPolling,
  pushTheme,
  pushLanguage,
  pushCurrency,
  connectChat: () =>
    connectChatServices(
      () => useModelStore.getState().getDisplayableModels(),
      () => useModelStore.getState().models.length > 0,
    ),
  loadConversations: () => useChatStore.getState().loadFromDb(),
  openConversation: (convId) => useChatStore.getState().setActiveConversation(convId, { skipLoad: false }),
};

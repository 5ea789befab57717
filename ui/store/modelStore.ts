// The models the user can pick: the catalogue's models (or, until it
// answers, the local model cache), the user's preferences, and, through the
// entitlement cache and the settings store's payment state, why each model
// cannot be used. `lastFetched` changes at every reload; views that derive
// lists from the entitlement cache recompute on it.
import { create } from 'zustand';
import { fetchAllowedModels, getCachedAllowedModels, invalidateAllowedModels } from '../lib/allowedModels';
import { refresh as refreshCatalog } from '../lib/catalogClient';
import {
  availableModels,
  displayableModels,
  displayModels,
  storeModelsFromCache,
  storeModelsFromCatalog,
  type DisplayableModel,
  type PaymentState,
  type StoreModel,
} from '../lib/catalogModels';
import { loadModelPreferences, saveModelPreferences, type ModelPreference } from '../lib/modelPreferences';
import { getModelsLastUpdated, loadModels as loadCachedModels, saveModels } from '../lib/persistence';
import { invalidateAllowedModelsRich } from '../lib/providersApi';
import { formattingLocale } from '../i18n/locale';
import { useSettingsStore } from './settingsStore';

export type { DisabledReason, DisplayableModel, StoreModel } from '../lib/catalogModels';
export type { ModelPreference } from '../lib/modelPreferences';

export type PreferenceChanges = Partial<Pick<ModelPreference, 'isHidden' | 'isFavorite' | 'sortOrder'>>;

export interface ModelState {
  models: StoreModel[];
  preferences: ModelPreference[];
  isLoaded: boolean;
  /** ISO time of the last reload. */
  lastFetched: string | null;
  /** The local cache at once, then the refreshed catalogue (also written to the cache). */
  loadModels(): Promise<void>;
  loadPreferences(): Promise<void>;
  /** Fills the entitlement cache (five minutes) and moves `lastFetched`, whatever the answer. */
  loadAllowedModels(): Promise<void>;
  getAvailableModels(): StoreModel[];
  getPreference(modelId: string): ModelPreference | undefined;
  /** Changes the preference here at once and sends it to the account server without waiting. */
  setPreference(modelId: string, changes: PreferenceChanges): void;
  getDisplayModels(): StoreModel[];
  getDisplayableModels(): DisplayableModel[];
}

function paymentState(): PaymentState {
  const s = useSettingsStore.getState();
  return {
    apiMode: s.apiMode,
    providerKeys: s.providerKeys,
    creditBalance: s.creditBalanceKnown ? s.creditBalance : null,
  };
}

const collators = new Map<string, Intl.Collator>();

/** Names sort by the interface culture. */
function nameCollator(): Intl.Collator {
  const locale = formattingLocale(useSettingsStore.getState().language);
  let c = collators.get(locale);
  if (!c) {
    c = new Intl.Collator(locale);
    collators.set(locale, c);
  }
  return c;
}

export const useModelStore = create<ModelState>()((set, get) => ({
  models: [],
  preferences: [],
  isLoaded: false,
  lastFetched: null,

  async loadModels() {
    try {
      const rows = await loadCachedModels();
      if (rows.length > 0) {
        set({ models: storeModelsFromCache(rows), isLoaded: true, lastFetched: await getModelsLastUpdated() });
      }
    } catch {
      // The catalogue below is the source; the cache only bridges its absence.
    }
    try {
      const doc = await refreshCatalog();
      if (doc && doc.models.length > 0) {
        const models = storeModelsFromCatalog(doc);
        set({ models, isLoaded: true, lastFetched: new Date().toISOString() });
        // Not awaited: the list is usable now, and a failed write only leaves the older cache.
        saveModels(models).catch(() => undefined);
      }
    } catch (e) {
      console.warn('[modelStore] catalog fetch failed, using cache:', e);
    }
    if (!get().isLoaded) set({ models: [], isLoaded: true });
  },

  async loadPreferences() {
    try {
      set({ preferences: await loadModelPreferences() });
    } catch (e) {
      console.warn('[modelStore] preferences load failed:', e);
    }
  },

  async loadAllowedModels() {
    try {
      await fetchAllowedModels('ovd');
    } catch (e) {
      console.warn('[modelStore] allowed-models load failed:', e);
    }
    set({ lastFetched: new Date().toISOString() });
  },

  getAvailableModels() {
    return availableModels(get().models, paymentState());
  },

  getPreference(modelId) {
    return get().preferences.find((p) => p.modelId === modelId);
  },

  setPreference(modelId, changes) {
    const existing = get().getPreference(modelId);
    const next: ModelPreference = existing
      ? { ...existing, ...changes }
      : { modelId, isHidden: false, isFavorite: false, sortOrder: null, lastUsedUtc: null, ...changes };
    const preferences = existing
      ? get().preferences.map((p) => (p.modelId === modelId ? next : p))
      : [...get().preferences, next];
    set({ preferences });
    void saveModelPreferences([next]);
  },

  getDisplayModels() {
    return displayModels(get().models, get().preferences, paymentState(), nameCollator());
  },

  getDisplayableModels() {
    return displayableModels(get().models, get().preferences, getCachedAllowedModels(), paymentState(), nameCollator());
  },
}));

/**
 * After a change of what the account may use (a new catalogue version, a
 * customer-type switch, a pulled payment mode): drop both entitlement caches,
 * then reload the allowed models and the models, in that order.
 */
export async function reloadModelsForAccountChange(): Promise<void> {
  invalidateAllowedModels();
  invalidateAllowedModelsRich();
  const store = useModelStore.getState();
  await store.loadAllowedModels();
  await store.loadModels();
}

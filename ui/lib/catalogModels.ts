// The models of the model store and the rules that turn them into the lists
// the views show: which models are usable and why not, the user's order, and
// the models tab's filters. Pure functions over the store's state, the
// cached entitlements and the payment state of the settings store.
import type { AllowedModelsResult } from './allowedModels';
import type { CatalogBootstrap } from './catalogClient';
import type { ModelPreference } from './modelPreferences';
import type { CachedModel, ModelRow } from './repositories/models';
import type { ApiMode, ProviderKeyEntry } from './settingsTypes';

/**
 * A model in the store: the local cache's record (provider is the
 * provider's display name, providerKey its id, prices in US dollars per
 * 1,000 tokens, available = not deprecated) and, from the catalogue only,
 * categories, tier and context window.
 */
export interface StoreModel extends CachedModel {
  categories?: string[];
  tier?: string;
  contextWindow?: number;
}

export type DisabledReason = 'deprecated' | 'no-provider-key' | 'not-allowed-for-customer-type' | 'low-balance';

/** A model of the picker: absent `disabledReason` means usable. */
export interface DisplayableModel extends StoreModel {
  disabledReason?: DisabledReason;
  missingProvider?: string;
  filteredBy?: string;
  unavailableReason?: string;
}

/** What the settings store says about paying. */
export interface PaymentState {
  apiMode: ApiMode;
  providerKeys: readonly ProviderKeyEntry[];
  /** Null while no balance has been read from the account server: nothing is then judged low. */
  creditBalance: number | null;
}

/** The catalogue's models as store models: provider names looked up by id, deprecated ones unavailable. */
export function storeModelsFromCatalog(doc: CatalogBootstrap): StoreModel[] {
  const providerNames = new Map(doc.providers.map((p) => [p.id, p.display_name]));
  return doc.models.map((m) => ({
    id: m.id,
    name: m.display_name,
    provider: providerNames.get(m.provider_id) ?? m.provider_id,
    providerKey: m.provider_id,
    inputPricePer1k: m.input_price_per_1k_usd,
    outputPricePer1k: m.output_price_per_1k_usd,
    available: !m.is_deprecated,
    categories: Array.isArray(m.categories) ? m.categories : [],
    tier: m.tier,
    contextWindow: m.max_context_tokens,
  }));
}

/** Rows of the local model cache as store models (no categories, tier or context window). */
export function storeModelsFromCache(rows: readonly ModelRow[]): StoreModel[] {
  return rows.map((r) => ({
    id: r.id,
    name: r.name,
    provider: r.provider,
    providerKey: r.provider_key,
    inputPricePer1k: r.input_price_per_1k,
    outputPricePer1k: r.output_price_per_1k,
    available: r.available === 1,
  }));
}

/** Providers with an active own key. */
function activeProviders(keys: readonly ProviderKeyEntry[]): ReadonlySet<string> {
  return new Set(keys.filter((k) => k.active).map((k) => k.provider));
}

/** The preferences by model id (a later entry of the same id wins). */
export function preferencesById(preferences: readonly ModelPreference[]): ReadonlyMap<string, ModelPreference> {
  return new Map(preferences.map((p) => [p.modelId, p]));
}

/** Usable in principle: not deprecated, and in own-key mode with an active key for the provider. */
export function availableModels(models: readonly StoreModel[], payment: PaymentState): StoreModel[] {
  if (payment.apiMode !== 'own-key') return models.filter((m) => m.available);
  const active = activeProviders(payment.providerKeys);
  return models.filter((m) => m.available && active.has(m.providerKey));
}

interface SortKey<M> {
  model: M;
  favorite: boolean;
  sortOrder: number | null;
  /** Milliseconds; -Infinity when never used. */
  lastUsed: number;
  /** The name's place in the collator's order. */
  nameRank: number;
}

// The names' order under a collator, per list of models: comparing names
// through the collator is most of the cost of sorting a long list, and the
// store's list stays the same between the many recomputations of a view.
const nameRanks = new WeakMap<readonly StoreModel[], { collator: Intl.Collator; ranks: Map<string, number> }>();

function nameRanksOf(models: readonly StoreModel[], collator: Intl.Collator): Map<string, number> {
  const cached = nameRanks.get(models);
  if (cached && cached.collator === collator) return cached.ranks;
  const names = [...new Set(models.map((m) => m.name))].sort(collator.compare);
  const ranks = new Map(names.map((n, i) => [n, i]));
  nameRanks.set(models, { collator, ranks });
  return ranks;
}

function sortKey<M extends StoreModel>(
  model: M,
  prefs: ReadonlyMap<string, ModelPreference>,
  ranks: ReadonlyMap<string, number>,
): SortKey<M> {
  const p = prefs.get(model.id);
  const used = p?.lastUsedUtc ? Date.parse(p.lastUsedUtc) : Number.NaN;
  return {
    model,
    favorite: p?.isFavorite === true,
    sortOrder: p?.sortOrder ?? null,
    lastUsed: Number.isNaN(used) ? Number.NEGATIVE_INFINITY : used,
    nameRank: ranks.get(model.name) ?? 0,
  };
}

/**
 * The user's order: favourites first; then by sort order where both have
 * one, one with a sort order before one without; then the more recent use
 * (never counts as oldest); then the name in the collator's order.
 */
function comparePreference<M extends StoreModel>(a: SortKey<M>, b: SortKey<M>): number {
  if (a.favorite !== b.favorite) return a.favorite ? -1 : 1;
  if (a.sortOrder !== null && b.sortOrder !== null) {
    if (a.sortOrder !== b.sortOrder) return a.sortOrder - b.sortOrder;
  } else if (a.sortOrder !== null) return -1;
  else if (b.sortOrder !== null) return 1;
  if (a.lastUsed !== b.lastUsed) return b.lastUsed > a.lastUsed ? 1 : -1;
  return a.nameRank - b.nameRank;
}

/** The models in the user's order (a new list); `source` is the list they were taken from, for the names' order. */
export function inPreferenceOrder<M extends StoreModel>(
  models: readonly M[],
  preferences: readonly ModelPreference[],
  collator: Intl.Collator,
  source: readonly StoreModel[] = models,
): M[] {
  const prefs = preferencesById(preferences);
  const ranks = nameRanksOf(source, collator);
  return models
    .map((m) => sortKey(m, prefs, ranks))
    .sort(comparePreference)
    .map((k) => k.model);
}

/** The available models without the hidden ones, in the user's order. */
export function displayModels(
  models: readonly StoreModel[],
  preferences: readonly ModelPreference[],
  payment: PaymentState,
  collator: Intl.Collator,
): StoreModel[] {
  const prefs = preferencesById(preferences);
  const visible = availableModels(models, payment).filter((m) => prefs.get(m.id)?.isHidden !== true);
  return inPreferenceOrder(visible, preferences, collator, models);
}

/** Why a model cannot be used now, by the first rule that applies; the model unchanged when usable. */
function withReason(
  model: StoreModel,
  entitlements: AllowedModelsResult | null,
  allowedIds: ReadonlySet<string> | null,
  payment: PaymentState,
  activeKeys: ReadonlySet<string>,
): DisplayableModel {
  const meta = entitlements && Object.hasOwn(entitlements.meta, model.id) ? entitlements.meta[model.id] : undefined;
  if (entitlements && meta && !meta.availableForUser) {
    const reason = meta.unavailableReason;
    if (meta.isDeprecated || reason === 'deprecated') return { ...model, disabledReason: 'deprecated' };
    if (reason === 'no_provider_key' || reason === 'no_provider_master_key') {
      return { ...model, disabledReason: 'no-provider-key', missingProvider: model.provider, unavailableReason: reason };
    }
    return {
      ...model,
      disabledReason: 'not-allowed-for-customer-type',
      filteredBy: entitlements.filteredBy,
      unavailableReason: reason ?? 'not_allowed_for_customer_type',
    };
  }
  // An empty id list disables every model here (the models tab filters nothing with it).
  if (entitlements && !meta && allowedIds && !allowedIds.has(model.id)) {
    return { ...model, disabledReason: 'not-allowed-for-customer-type', filteredBy: entitlements.filteredBy };
  }
  if (!model.available) return { ...model, disabledReason: 'deprecated' };
  if (payment.apiMode === 'own-key') {
    if (!activeKeys.has(model.providerKey)) {
      return { ...model, disabledReason: 'no-provider-key', missingProvider: model.provider };
    }
  } else if (payment.creditBalance !== null && payment.creditBalance <= 0) {
    return { ...model, disabledReason: 'low-balance' };
  }
  return model;
}

/**
 * Every model that is not hidden, each with the reason it cannot be used
 * (none when usable); usable models first, each part in the user's order.
 * Null entitlements mean no filter.
 */
export function displayableModels(
  models: readonly StoreModel[],
  preferences: readonly ModelPreference[],
  entitlements: AllowedModelsResult | null,
  payment: PaymentState,
  collator: Intl.Collator,
): DisplayableModel[] {
  const prefs = preferencesById(preferences);
  const allowedIds = entitlements ? new Set(entitlements.allowedModelIds) : null;
  const activeKeys = activeProviders(payment.providerKeys);
  const ranks = nameRanksOf(models, collator);
  return models
    .filter((m) => prefs.get(m.id)?.isHidden !== true)
    .map((m) => sortKey<DisplayableModel>(withReason(m, entitlements, allowedIds, payment, activeKeys), prefs, ranks))
    .sort((a, b) => {
      const aUsable = a.model.disabledReason === undefined;
      if (aUsable !== (b.model.disabledReason === undefined)) return aUsable ? -1 : 1;
      return comparePreference(a, b);
    })
    .map((k) => k.model);
}

/** The models tab's filters. */
export interface ModelsTabFilter {
  /** Category code, or null for all. */
  category: string | null;
  search: string;
  hideHidden: boolean;
}

/**
 * The models tab's list, in the store's order: available models, within the
 * entitlement ids when the cached result holds at least one, with an active
 * key in own-key mode, then the category, the search text (name, provider or
 * id, without letter case) and the hide switch.
 */
export function modelsTabList(
  models: readonly StoreModel[],
  preferences: readonly ModelPreference[],
  entitlements: AllowedModelsResult | null,
  payment: PaymentState,
  filter: ModelsTabFilter,
): StoreModel[] {
  const allowed = entitlements && entitlements.allowedModelIds.length > 0 ? new Set(entitlements.allowedModelIds) : null;
  const active = payment.apiMode === 'own-key' ? activeProviders(payment.providerKeys) : null;
  const needle = filter.search.trim().toLowerCase();
  const hidden = filter.hideHidden ? new Set(preferences.filter((p) => p.isHidden).map((p) => p.modelId)) : null;
  return models.filter(
    (m) =>
      m.available &&
      (!allowed || allowed.has(m.id)) &&
      (!active || active.has(m.providerKey)) &&
      (filter.category === null || (m.categories ?? []).includes(filter.category)) &&
      (!needle ||
        m.name.toLowerCase().includes(needle) ||
        m.provider.toLowerCase().includes(needle) ||
        m.id.toLowerCase().includes(needle)) &&
      (!hidden || !hidden.has(m.id)),
  );
}

export const RECENT_WINDOW_MS = 604_800_000;
export const MAX_RECENT_MODELS = 5;

export interface PickerSections {
  favorites: DisplayableModel[];
  recent: DisplayableModel[];
  all: DisplayableModel[];
}

/**
 * The picker's sections, each in the list's order: the favourites; of the
 * rest, the first five used less than seven days before `nowMs`; then all
 * others.
 */
export function pickerSections(
  models: readonly DisplayableModel[],
  preferences: readonly ModelPreference[],
  nowMs: number,
): PickerSections {
  const prefs = preferencesById(preferences);
  const sections: PickerSections = { favorites: [], recent: [], all: [] };
  for (const m of models) {
    const p = prefs.get(m.id);
    if (p?.isFavorite) {
      sections.favorites.push(m);
      continue;
    }
    const used = p?.lastUsedUtc ? Date.parse(p.lastUsedUtc) : Number.NaN;
    if (sections.recent.length < MAX_RECENT_MODELS && nowMs - used < RECENT_WINDOW_MS) sections.recent.push(m);
    else sections.all.push(m);
  }
  return sections;
}

/** The model the closed picker shows: the selection when usable, else the first usable model, else none. */
export function pickerButtonModel(models: readonly DisplayableModel[], selectedModelId: string): DisplayableModel | null {
  const usable = (m: DisplayableModel) => m.disabledReason === undefined;
  return models.find((m) => m.id === selectedModelId && usable(m)) ?? models.find(usable) ?? null;
}

/** The banner over the open list: when every model is disabled, and all for the same of these two reasons. */
export function pickerBanner(models: readonly DisplayableModel[]): 'low-balance' | 'no-provider-key' | null {
  const first = models[0]?.disabledReason;
  if (first !== 'low-balance' && first !== 'no-provider-key') return null;
  return models.every((m) => m.disabledReason === first) ? first : null;
}

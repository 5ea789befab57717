// The model store against the harness and the stand-in: the local cache
// first, then the catalogue (written back to the cache); preferences set
// here at once and sent as one entry; the displayable list over real
// entitlement answers and the settings store's payment state.
import { setTimeout as realSleep } from 'node:timers/promises';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useCatalogueServices } from '../test/cataloguePage';

const BOOTSTRAP = 'GET account /api/catalog/v1/bootstrap';


const s = useCatalogueServices();
beforeEach(() => s.page.store.setState({ creditBalance: 10, creditBalanceKnown: true }));

const store = () => s.page.models.useModelStore.getState();

/** The cache write is not awaited by loadModels: wait for it in real time. */
async function cachedRows(n: number) {
  for (let i = 0; i < 100; i++) {
    const rows = await s.page.persistence.loadModels();
    if (rows.length >= n) return rows;
    await realSleep(20);
  }
  return s.page.persistence.loadModels();
}

describe('loadModels', () => {
  it('takes the catalogue, with categories, tier and context window, and writes it to the local cache', async () => {
    await store().loadModels();
    const s = store();
    expect(s.isLoaded).toBe(true);
    expect(Date.now() - Date.parse(s.lastFetched!)).toBeLessThan(10_000);
    expect(s.models.find((m) => m.id === 'gpt-4o')).toEqual({
      id: 'gpt-4o', name: 'GPT-4o', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0.0025,
      outputPricePer1k: 0.01, available: true, categories: ['chat', 'vision'], tier: 'flagship', contextWindow: 128000,
    });
    const rows = await cachedRows(8);
    expect(rows.find((r) => r.id === 'gpt-3.5-turbo')).toMatchObject({ provider: 'OpenAI', provider_key: 'openai', available: 0 });
  });

  it('falls back to the local cache when the catalogue cannot be had, and to an empty list without one', async () => {
    await s.standin.script(BOOTSTRAP, { status: 500, forever: true });
    await store().loadModels();
    expect(store()).toMatchObject({ isLoaded: true, models: [] });

    await s.page.persistence.saveModels([
      { id: 'cached', name: 'Cached', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 1, outputPricePer1k: 2, available: false },
    ]);
    await store().loadModels();
    expect(store().models).toEqual([
      { id: 'cached', name: 'Cached', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 1, outputPricePer1k: 2, available: false },
    ]);
    expect(store().lastFetched).toBe(await s.page.persistence.getModelsLastUpdated());
  });
});

describe('preferences', () => {
  it('loads them, and setPreference merges or creates one at once and sends that one entry', async () => {
    await s.standin.seed({ catalogue: { preferences: [{ model_id: 'gpt-4o', is_favorite: true, sort_order: 4 }] } });
    await store().loadPreferences();
    store().setPreference('gpt-4o', { isHidden: true });
    store().setPreference('o3-mini', { isFavorite: true });
    expect(store().preferences).toEqual([
      { modelId: 'gpt-4o', isHidden: true, isFavorite: true, sortOrder: 4, lastUsedUtc: null },
      { modelId: 'o3-mini', isHidden: false, isFavorite: true, sortOrder: null, lastUsedUtc: null },
    ]);
    await vi.waitFor(async () => expect(await s.standin.requests('PUT account /api/me/model-preferences')).toHaveLength(2));
    // The two writes go out at once, so they may arrive in either order.
    const bodies = (await s.standin.requests('PUT account /api/me/model-preferences'))
      .map((r) => r.json as { preferences: { model_id: string }[] })
      .sort((a, b) => a.preferences[0]!.model_id.localeCompare(b.preferences[0]!.model_id));
    expect(bodies).toEqual([
      { app: 'ovd', preferences: [{ model_id: 'gpt-4o', is_hidden: true, is_favorite: true, sort_order: 4 }] },
      { app: 'ovd', preferences: [{ model_id: 'o3-mini', is_hidden: false, is_favorite: true }] },
    ]);
  });
});

describe('the displayable list', () => {
  const reasons = () => Object.fromEntries(store().getDisplayableModels().map((m) => [m.id, m.disabledReason ?? 'usable']));

  it('marks what the entitlements rule out, with the provider that lacks a key', async () => {
    await s.standin.seed({
      catalogue: { allowed_models: { models: [{ id: 'gpt-4o', available_for_user: false, unavailable_reason: 'no_provider_key' }, { id: 'o3-mini' }] } },
    });
    await store().loadModels();
    await store().loadAllowedModels();
    expect(s.page.allowed.getCachedAllowedModels()?.allowedModelIds).toEqual(['o3-mini']);
    const shown = store().getDisplayableModels();
    expect(shown[0]?.id).toBe('o3-mini');
    expect(shown.find((m) => m.id === 'gpt-4o')).toMatchObject({ disabledReason: 'no-provider-key', missingProvider: 'OpenAI' });
    expect(reasons()['claude-sonnet-4']).toBe('not-allowed-for-customer-type');
  });

  it('is all low-balance with credits and a balance of 0, and needs an active key per provider in own-key mode', async () => {
    await store().loadModels();
    s.page.store.setState({ creditBalance: 0 });
    expect(new Set(Object.values(reasons()))).toEqual(new Set(['low-balance', 'deprecated']));
    // A balance never read (the account server did not answer) is not an empty one.
    s.page.store.setState({ creditBalanceKnown: false });
    expect(new Set(Object.values(reasons()))).toEqual(new Set(['usable', 'deprecated']));
    s.page.store.setState({ creditBalanceKnown: true });
    s.page.store.setState({ apiMode: 'own-key', providerKeys: [{ provider: 'openai', key: 'sk-1', active: false }, { provider: 'anthropic', key: 'sk-ant-1', active: true }] });
    expect(reasons()).toMatchObject({ 'gpt-4o': 'no-provider-key', 'claude-sonnet-4': 'usable' });
    expect(store().getAvailableModels().map((m) => m.providerKey)).toEqual(['anthropic', 'anthropic']);
    expect(store().getDisplayModels().map((m) => m.id)).toEqual(['claude-3-5-haiku', 'claude-sonnet-4']);
  });

  it('moves lastFetched whatever the entitlement answer', async () => {
    await s.standin.script('GET account /api/me/allowed-models', { status: 500 });
    expect(store().lastFetched).toBeNull();
    await store().loadAllowedModels();
    expect(store().lastFetched).not.toBeNull();
    expect(s.page.allowed.getCachedAllowedModels()).toBeNull();
  });
});

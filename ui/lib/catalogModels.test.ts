// The rules that turn the store's models into the picker's and the models
// tab's lists: disabled reasons, the user's order, sections and filters.
import { describe, expect, it } from 'vitest';
import type { AllowedModelsResult } from './allowedModels';
import {
  displayableModels,
  displayModels,
  modelsTabList,
  pickerBanner,
  pickerButtonModel,
  pickerSections,
  storeModelsFromCatalog,
  type DisplayableModel,
  type PaymentState,
  type StoreModel,
} from './catalogModels';
import type { ModelPreference } from './modelPreferences';

const collator = new Intl.Collator('en-US');

function model(id: string, over: Partial<StoreModel> = {}): StoreModel {
  return {
    id,
    name: id.toUpperCase(),
    provider: 'OpenAI',
    providerKey: 'openai',
    inputPricePer1k: 0.001,
    outputPricePer1k: 0.002,
    available: true,
    categories: [],
    ...over,
  };
}

function pref(modelId: string, over: Partial<ModelPreference> = {}): ModelPreference {
  return { modelId, isHidden: false, isFavorite: false, sortOrder: null, lastUsedUtc: null, ...over };
}

const credits = (creditBalance = 10): PaymentState => ({ apiMode: 'orva-credits', providerKeys: [], creditBalance });
const ownKey = (...active: string[]): PaymentState => ({
  apiMode: 'own-key',
  providerKeys: [
    ...active.map((provider) => ({ provider, key: 'k', active: true })),
    { provider: 'mistral', key: 'k', active: false },
  ],
  creditBalance: 0,
});

const entitlements = (over: Partial<AllowedModelsResult>): AllowedModelsResult => ({
  allowedModelIds: [],
  filteredBy: '',
  meta: {},
  ...over,
});

const meta = (id: string, availableForUser: boolean, unavailableReason: string | null, isDeprecated = false) => ({
  id,
  availableForUser,
  unavailableReason,
  isDeprecated,
});

const reasonOf = (m: StoreModel, e: AllowedModelsResult | null, p: PaymentState) => {
  const [shown] = displayableModels([m], [], e, p, collator);
  return shown && { reason: shown.disabledReason, missingProvider: shown.missingProvider, filteredBy: shown.filteredBy, unavailableReason: shown.unavailableReason };
};

describe('the disabled rules, the first that applies', () => {
  const plain = model('gpt');
  const plan = 'credit-basic';
  it.each([
    ['usable: no filter, credits, a balance', plain, null, credits(), {}],
    ['meta marks it deprecated', plain, entitlements({ meta: { gpt: meta('gpt', false, null, true) } }), credits(), { reason: 'deprecated' }],
    ['meta gives the reason deprecated', plain, entitlements({ meta: { gpt: meta('gpt', false, 'deprecated') } }), credits(), { reason: 'deprecated' }],
    [
      'meta says no provider key',
      plain,
      entitlements({ meta: { gpt: meta('gpt', false, 'no_provider_key') } }),
      credits(),
      { reason: 'no-provider-key', missingProvider: 'OpenAI', unavailableReason: 'no_provider_key' },
    ],
    [
      'meta says no provider master key',
      plain,
      entitlements({ meta: { gpt: meta('gpt', false, 'no_provider_master_key') } }),
      credits(),
      { reason: 'no-provider-key', missingProvider: 'OpenAI', unavailableReason: 'no_provider_master_key' },
    ],
    [
      'meta without a reason: not allowed, with the filter',
      plain,
      entitlements({ filteredBy: plan, meta: { gpt: meta('gpt', false, null) } }),
      credits(),
      { reason: 'not-allowed-for-customer-type', filteredBy: plan, unavailableReason: 'not_allowed_for_customer_type' },
    ],
    [
      'meta available wins over the id list and goes on to the later rules',
      plain,
      entitlements({ meta: { gpt: meta('gpt', true, null) } }),
      credits(0),
      { reason: 'low-balance' },
    ],
    [
      'not among the ids',
      plain,
      entitlements({ filteredBy: plan, allowedModelIds: ['other'] }),
      credits(),
      { reason: 'not-allowed-for-customer-type', filteredBy: plan },
    ],
    ['an empty id list disables it', plain, entitlements({}), credits(), { reason: 'not-allowed-for-customer-type', filteredBy: '' }],
    ['among the ids', plain, entitlements({ allowedModelIds: ['gpt'] }), credits(), {}],
    ['not available', model('old', { available: false }), null, credits(), { reason: 'deprecated' }],
    ['entitlement reasons come before deprecation', model('old', { available: false }), entitlements({}), credits(), { reason: 'not-allowed-for-customer-type', filteredBy: '' }],
    ['own key: an active key', plain, null, ownKey('openai'), {}],
    ['own key: none for its provider', plain, null, ownKey('anthropic'), { reason: 'no-provider-key', missingProvider: 'OpenAI' }],
    ['own key: only an inactive key', model('m', { providerKey: 'mistral', provider: 'Mistral' }), null, ownKey(), { reason: 'no-provider-key', missingProvider: 'Mistral' }],
    ['own key: a balance of 0 does not matter', plain, null, { ...ownKey('openai'), creditBalance: 0 }, {}],
    ['credits with a balance of 0', plain, null, credits(0), { reason: 'low-balance' }],
    ['credits with a negative balance', plain, null, credits(-1), { reason: 'low-balance' }],
  ] as const)('%s', (_, m, e, p, expected) => {
    expect(reasonOf(m, e, p)).toEqual({ reason: undefined, missingProvider: undefined, filteredBy: undefined, unavailableReason: undefined, ...expected });
  });

  it('reads meta by own members only', () => {
    expect(reasonOf(model('constructor'), entitlements({ allowedModelIds: ['constructor'] }), credits())).toMatchObject({ reason: undefined });
  });
});

describe('the preference order', () => {
  const ids = (list: readonly StoreModel[]) => list.map((m) => m.id);
  const yesterday = new Date(Date.now() - 86_400_000).toISOString();
  const lastWeek = new Date(Date.now() - 6 * 86_400_000).toISOString();

  it.each([
    ['favourites first, the smaller sort order first', ['a', 'b', 'c'], [pref('a', { isFavorite: true, sortOrder: 5 }), pref('b', { isFavorite: true, sortOrder: 2 })], ['b', 'a', 'c']],
    ['a favourite without sort order after the favourites with one', ['a', 'b', 'c'], [pref('a', { isFavorite: true }), pref('c', { isFavorite: true, sortOrder: 9 })], ['c', 'a', 'b']],
    ['a sort order before none', ['a', 'b'], [pref('b', { sortOrder: 100 })], ['b', 'a']],
    ['the more recent use first, never used last', ['a', 'b', 'c'], [pref('b', { lastUsedUtc: lastWeek }), pref('c', { lastUsedUtc: yesterday })], ['c', 'b', 'a']],
    ['a bad use time counts as never', ['a', 'b'], [pref('a', { lastUsedUtc: 'soon' })], ['a', 'b']],
    ['equal use: by name', ['zeta', 'alpha', 'mu'], [], ['alpha', 'mu', 'zeta']],
  ])('%s', (_, order, prefs, expected) => {
    expect(ids(displayModels(order.map((id) => model(id)), prefs, credits(), collator))).toEqual(expected);
  });

  it('sorts names in the interface culture', () => {
    const names = ['Øst', 'Zulu', 'Alfa'];
    const list = names.map((name) => model(name.toLowerCase(), { name }));
    const byName = (c: Intl.Collator) => displayModels(list, [], credits(), c).map((m) => m.name);
    expect(byName(new Intl.Collator('nb-NO'))).toEqual(['Alfa', 'Zulu', 'Øst']);
    expect(byName(new Intl.Collator('en-US'))).toEqual(['Alfa', 'Øst', 'Zulu']);
  });

  it('puts usable models before disabled ones, each part in the user order', () => {
    const list = [model('b'), model('a', { available: false }), model('c')];
    const prefs = [pref('a', { isFavorite: true }), pref('c', { isFavorite: true })];
    expect(ids(displayableModels(list, prefs, null, credits(), collator))).toEqual(['c', 'b', 'a']);
  });

  it('leaves a hidden model out of both lists', () => {
    const list = [model('a'), model('b')];
    const prefs = [pref('a', { isHidden: true })];
    expect(ids(displayModels(list, prefs, credits(), collator))).toEqual(['b']);
    expect(ids(displayableModels(list, prefs, null, credits(), collator))).toEqual(['b']);
  });

  it('lists only available models with an active key as display models in own-key mode', () => {
    const list = [model('o'), model('a', { providerKey: 'anthropic' }), model('x', { available: false })];
    expect(ids(displayModels(list, [], ownKey('openai'), collator))).toEqual(['o']);
  });
});

describe('the picker', () => {
  const now = Date.parse('2026-05-10T12:00:00Z');
  const daysAgo = (d: number) => new Date(now - d * 86_400_000).toISOString();
  const d = (id: string, over: Partial<DisplayableModel> = {}): DisplayableModel => ({ ...model(id), ...over });

  it('takes favourites, then at most five recent ones (under seven days), then the rest', () => {
    const list = ['f', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6', 'old', 'never'].map((id) => d(id));
    const prefs = [
      pref('f', { isFavorite: true, lastUsedUtc: daysAgo(0) }),
      ...['r1', 'r2', 'r3', 'r4', 'r5', 'r6'].map((id, i) => pref(id, { lastUsedUtc: daysAgo(i) })),
      pref('old', { lastUsedUtc: daysAgo(7) }),
    ];
    const s = pickerSections(list, prefs, now);
    expect([s.favorites, s.recent, s.all].map((x) => x.map((m) => m.id))).toEqual([
      ['f'],
      ['r1', 'r2', 'r3', 'r4', 'r5'],
      ['r6', 'old', 'never'],
    ]);
  });

  it('shows the selection when usable, else the first usable model, else none', () => {
    const list = [d('a'), d('b'), d('c', { disabledReason: 'low-balance' })];
    expect(pickerButtonModel(list, 'b')?.id).toBe('b');
    expect(pickerButtonModel(list, 'c')?.id).toBe('a');
    expect(pickerButtonModel(list, 'gone')?.id).toBe('a');
    expect(pickerButtonModel([d('c', { disabledReason: 'deprecated' })], 'c')).toBeNull();
  });

  it.each([
    ['all low-balance', ['low-balance', 'low-balance'], 'low-balance'],
    ['all without a key', ['no-provider-key'], 'no-provider-key'],
    ['a mix of reasons', ['low-balance', 'deprecated'], null],
    ['one usable', ['low-balance', undefined], null],
    ['all not on the plan', ['not-allowed-for-customer-type'], null],
    ['no models', [], null],
  ] as const)('banner: %s', (_, reasons, banner) => {
    expect(pickerBanner(reasons.map((r, i) => d(`m${i}`, { disabledReason: r })))).toBe(banner);
  });
});

describe('the models tab list', () => {
  const list = [
    model('gpt-4o', { name: 'GPT-4o', categories: ['chat', 'vision'] }),
    model('claude', { name: 'Claude', provider: 'Anthropic', providerKey: 'anthropic', categories: ['chat'] }),
    model('old', { available: false }),
    model('mini', { name: 'Mini', categories: ['fast'] }),
  ];
  const none = { category: null, search: '', hideHidden: false };
  const hidden = [pref('mini', { isHidden: true })];
  const ids = (l: StoreModel[]) => l.map((m) => m.id);

  it.each([
    ['available models in store order', null, credits(), none, ['gpt-4o', 'claude', 'mini']],
    ['within the entitlement ids', entitlements({ allowedModelIds: ['claude', 'old'] }), credits(), none, ['claude']],
    ['an empty id list filters nothing', entitlements({}), credits(), none, ['gpt-4o', 'claude', 'mini']],
    ['own key: active keys only', null, ownKey('anthropic'), none, ['claude']],
    ['a category', null, credits(), { ...none, category: 'chat' }, ['gpt-4o', 'claude']],
    ['search without letter case, on the id', null, credits(), { ...none, search: 'GPT-4' }, ['gpt-4o']],
    ['search on the provider', null, credits(), { ...none, search: 'anthropic' }, ['claude']],
    ['blank search', null, credits(), { ...none, search: '   ' }, ['gpt-4o', 'claude', 'mini']],
    ['the hide switch', null, credits(), { ...none, hideHidden: true }, ['gpt-4o', 'claude']],
    ['hidden models stay without the switch', null, credits(), none, ['gpt-4o', 'claude', 'mini']],
  ] as const)('%s', (_, e, p, filter, expected) => {
    expect(ids(modelsTabList(list, hidden, e, p, filter))).toEqual(expected);
  });
});

describe('store models from the catalogue', () => {
  it('names the provider by id, marks deprecated models unavailable and keeps the limits', () => {
    const doc = {
      providers: [{ id: 'openai', display_name: 'OpenAI', api_base_url: 'https://x' }],
      models: [
        { id: 'a', provider_id: 'openai', display_name: 'A', input_price_per_1k_usd: 1, output_price_per_1k_usd: 2, is_deprecated: false, tier: 'fast', max_context_tokens: 128000, max_output_tokens: 0, categories: ['chat'] },
        { id: 'b', provider_id: 'groq', display_name: 'B', input_price_per_1k_usd: 0, output_price_per_1k_usd: 0, is_deprecated: true, tier: '', max_context_tokens: 0, max_output_tokens: 0 },
      ],
      defaults: {},
    };
    expect(storeModelsFromCatalog(doc)).toEqual([
      { id: 'a', name: 'A', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 1, outputPricePer1k: 2, available: true, categories: ['chat'], tier: 'fast', contextWindow: 128000 },
      { id: 'b', name: 'B', provider: 'groq', providerKey: 'groq', inputPricePer1k: 0, outputPricePer1k: 0, available: false, categories: [], tier: '', contextWindow: 0 },
    ]);
  });
});

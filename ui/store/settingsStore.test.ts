// The settings store: loading and migrating the stored shape, write-through,
// the actions, following other windows, and the services of ui/lib that
// keep secrets and provider keys in step through the store's port.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildConfig } from '../buildConfig';
import { startTestHost, type TestHost } from '../test/testHost';
import { installMemoryStorage, type MemoryStorage } from '../test/memoryStorage';
import { decodeProviderKeySecret, encodeProviderKeySecret, migrateSettingsState } from './settingsStore';

let host: TestHost;
let storage: MemoryStorage;

/** A fresh copy of the store (loaded from `stored`) bound to fresh copies of its services. */
async function loadStore(stored?: unknown) {
  if (stored !== undefined) storage.setItem('ovd-settings', typeof stored === 'string' ? stored : JSON.stringify(stored));
  vi.resetModules();
  const channel = await import('../lib/host/channel');
  channel.setTransport(host);
  const commands = await import('../lib/host/commands');
  const mod = await import('./settingsStore');
  mod.connectSettingsServices();
  const [secrets, providerKeys, apiSettings] = await Promise.all([
    import('../lib/secrets'),
    import('../lib/providerKeys'),
    import('../lib/apiSettingsSync'),
  ]);
  return { ...mod, store: mod.useSettingsStore, commands, secrets, providerKeys, apiSettings };
}

const stored = () => JSON.parse(storage.getItem('ovd-settings') ?? 'null') as { state: Record<string, unknown>; version: number } | null;

beforeEach(async () => {
  host = await startTestHost();
  storage = installMemoryStorage();
});
afterEach(async () => {
  await host.stop();
  vi.restoreAllMocks();
  vi.doUnmock('../lib/providerKeyRegistry');
});

describe('loading', () => {
  it('starts from the defaults with empty storage and writes nothing until the first change', async () => {
    const { store, settingsDefaults } = await loadStore();
    const state = store.getState();
    expect(Object.fromEntries(Object.keys(settingsDefaults()).map((k) => [k, state[k as keyof typeof state]]))).toEqual(
      settingsDefaults(),
    );
    expect(state.orvaEndpoint).toBe(buildConfig.OVD_DEFAULT_PROXY_URL);
    expect(state.authUrl).toBe(buildConfig.OVD_DEFAULT_SIGNIN_URL);
    expect(storage.getItem('ovd-settings')).toBeNull();
    state.toggleTheme();
    expect(stored()).toMatchObject({ version: 5, state: { theme: 'light' } });
  });

  it('drops secrets from a version-2 state, fills the new fields and writes it back at once', async () => {
    const { store } = await loadStore({
      state: { theme: 'light', orvaApiKey: 'sk-leaked', providerKeys: [{ provider: 'openai', key: 'k' }], language: 'nb' },
      version: 2,
    });
    const s = store.getState();
    expect(s).toMatchObject({ theme: 'light', orvaApiKey: '', providerKeys: [], apiMode: 'orva-credits', useProxy: true, language: 'en' });
    const written = stored()!;
    expect(written.version).toBe(5);
    expect(written.state).toMatchObject({ theme: 'light', apiMode: 'orva-credits', useProxy: true, orvaEndpoint: buildConfig.OVD_DEFAULT_PROXY_URL });
    expect(JSON.stringify(written)).not.toContain('sk-leaked');
  });

  it('merges only known data members: a stored member named like an action is carried along, not called', async () => {
    const { store } = await loadStore({ state: { theme: 'light', toggleTheme: 'not a function', setLanguage: 7 }, version: 5 });
    expect(store.getState().theme).toBe('light');
    expect(typeof store.getState().toggleTheme).toBe('function');
    store.getState().toggleTheme();
    store.getState().setLanguage('nb');
    expect(store.getState()).toMatchObject({ theme: 'dark', language: 'nb' });
    expect(stored()!.state).toMatchObject({ theme: 'dark', toggleTheme: 'not a function', setLanguage: 7 });
  });

  it('resets the language of a version-4 state and keeps unknown members of an older state', async () => {
    const { store } = await loadStore({ state: { language: 'nb', currency: 'nok', legacyFlag: 42 }, version: 4 });
    expect(store.getState().language).toBe('en');
    expect(store.getState().currency).toBe('nok');
    expect(stored()!.state).toMatchObject({ legacyFlag: 42, currency: 'nok' });
    store.getState().setDemoMode(true);
    expect(stored()!.state).toMatchObject({ legacyFlag: 42, demoMode: true });
  });

  it('takes a version-5 state unchanged and does not write it back', async () => {
    const text = JSON.stringify({ state: { sidebarCollapsed: true, usdToNokRate: 10.5 }, version: 5 });
    const { store } = await loadStore(text);
    expect(store.getState()).toMatchObject({ sidebarCollapsed: true, usdToNokRate: 10.5, theme: 'dark' });
    expect(storage.getItem('ovd-settings')).toBe(text);
  });

  it('ignores text that is not JSON silently, and the next change overwrites it', async () => {
    const warn = vi.spyOn(console, 'warn');
    const error = vi.spyOn(console, 'error');
    const { store } = await loadStore('{not json');
    expect(store.getState().theme).toBe('dark');
    expect(warn).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
    store.getState().setUserEmail('a@example.com');
    expect(stored()!.state.userEmail).toBe('a@example.com');
  });
});

describe('migrateSettingsState', () => {
  it.each([
    [null, 3],
    ['text', 1],
    [[1, 2], 4],
  ])('resets %j with a warning', (state, version) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(migrateSettingsState(state, version)).toEqual({});
    expect(warn).toHaveBeenCalledWith('[settingsStore] migrate: persisted state is not an object, resetting');
  });

  it('applies each rule only below its version; a newer version passes through', () => {
    const old = { orvaApiKey: 'x', providerKeys: [], apiMode: 'own-key', language: 'nb' };
    expect(migrateSettingsState(old, 2)).toEqual({ apiMode: 'own-key', useProxy: true, orvaEndpoint: buildConfig.OVD_DEFAULT_PROXY_URL });
    expect(migrateSettingsState(old, 3)).toEqual({ orvaApiKey: 'x', providerKeys: [], apiMode: 'own-key' });
    expect(migrateSettingsState(old, 6)).toEqual(old);
  });
});

describe('write-through', () => {
  it('never writes secrets, volatile figures or the language, whatever their values', async () => {
    const { store } = await loadStore();
    const s = store.getState();
    s.setLanguage('nb');
    s.setCreditBalance(12.5);
    s.setBonusAndTotalAvailable(1, 13.5);
    store.setState({ orvaApiKey: 'sk-secret-value', providerKeys: [{ provider: 'x', key: 'k-secret', active: true }] });
    s.setShowLogoutConfirm(true);
    s.setSessionWarning(true);
    s.setSessionEnded(true);
    s.setVm1Reachable(false);
    s.setWelcomeBackPending(true);
    s.setShowBuyCreditsModal(true);
    const text = storage.getItem('ovd-settings')!;
    for (const field of [
      'orvaApiKey', 'providerKeys', 'showBuyCreditsModal', 'showLogoutConfirm', 'sessionWarning', 'sessionEnded',
      'creditBalance', 'creditBalanceKnown', 'bonusRemainingUsd', 'totalAvailableUsd', 'welcomeBackPending',
      'isVm1Reachable', 'language',
    ]) {
      expect(stored()!.state).not.toHaveProperty(field);
    }
    expect(text).not.toContain('secret');
    expect(stored()!.state.buyCreditsReason).toBe('userInitiated');
  });
});

describe('actions', () => {
  it('validates the exchange rate', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { store } = await loadStore();
    for (const bad of [0, -1, Number.NaN, Number.POSITIVE_INFINITY, '9' as unknown as number]) {
      store.getState().setUsdToNokRate(bad);
    }
    expect(store.getState()).toMatchObject({ usdToNokRate: 9.25, usdToNokRateFetchedAt: null });
    expect(warn).toHaveBeenCalledWith('[settingsStore] setUsdToNokRate: ignoring invalid rate 0');
    store.getState().setUsdToNokRate(10.1);
    expect(store.getState().usdToNokRate).toBe(10.1);
    expect(store.getState().usdToNokRateFetchedAt).toMatch(/^\d{4}-\d\d-\d\dT.*Z$/);
  });

  it('records why the buy-credits dialog opened, and stamps rate-limit info', async () => {
    const { store } = await loadStore();
    const s = store.getState();
    s.setShowBuyCreditsModal(true, 'lowBalance');
    expect(store.getState().buyCreditsReason).toBe('lowBalance');
    s.setShowBuyCreditsModal(false);
    expect(store.getState().buyCreditsReason).toBeNull();
    s.setShowBuyCreditsModal(true);
    expect(store.getState().buyCreditsReason).toBe('userInitiated');
    const before = Date.now();
    s.setRateLimitInfo({ retryAfterSec: 60 });
    expect(store.getState().rateLimitInfo!.setAt).toBeGreaterThanOrEqual(before);
    s.setRateLimitInfo(null);
    expect(store.getState().rateLimitInfo).toBeNull();
    s.setEnterpriseDiscount(15);
    expect(store.getState()).toMatchObject({ enterpriseDiscountPct: 15, enterpriseDiscountReason: null, enterpriseDiscountSetAt: null });
  });

  it('flips and sets sidebar groups', async () => {
    const { store } = await loadStore();
    const s = store.getState();
    s.toggleSidebarGroup('tools');
    s.toggleSidebarGroup('economy');
    s.toggleSidebarGroup('economy');
    expect(store.getState().sidebarGroupCollapsed).toEqual({ tools: true, economy: false });
    s.setAllSidebarGroupsCollapsed(true);
    expect(store.getState().sidebarGroupCollapsed).toEqual({ tools: true, economy: true, reportsLogs: true });
    s.toggleSidebar();
    expect(stored()!.state).toMatchObject({ sidebarCollapsed: true, sidebarGroupCollapsed: { tools: true, economy: true, reportsLogs: true } });
  });

  it('set state only: no credential entry, no remote call, no push', async () => {
    const registry = { created: 0 };
    vi.doMock('../lib/providerKeyRegistry', () => ({
      createRemoteProviderKey: async () => void registry.created++,
      updateRemoteProviderKey: async () => void registry.created++,
      deleteRemoteProviderKey: async () => void registry.created++,
      listRemoteProviderKeys: async () => null,
    }));
    const { store, commands } = await loadStore();
    const s = store.getState();
    s.setOrvaApiKey('orva-key-only-in-memory');
    s.addProviderKey('openai', 'sk-openai-1234567890');
    s.toggleProviderKeyActive('openai');
    s.updateProviderKey('openai', 'sk-openai-other');
    s.setApiMode('own-key');
    expect(store.getState()).toMatchObject({
      orvaApiKey: 'orva-key-only-in-memory',
      apiMode: 'own-key',
      providerKeys: [{ provider: 'openai', key: 'sk-openai-other', active: false, keyPrefix: 'sk-opena…' }],
    });
    s.removeProviderKey('openai');
    expect(store.getState().providerKeys).toEqual([]);
    await new Promise((r) => setTimeout(r, 20));
    expect(await commands.invoke('get_credential', { key: 'ORVA_API_KEY' })).toBeNull();
    expect(await commands.invoke('get_credential', { key: 'PROVIDER_API_KEY_OPENAI' })).toBeNull();
    expect(registry.created).toBe(0);
  });
});

describe('services over the store', () => {
  it('keep provider keys in the store and their encoded secrets in the credential store', async () => {
    const { store, commands, providerKeys, secrets } = await loadStore();
    const get = (key: string) => commands.invoke('get_credential', { key });
    const s = providerKeys;
    s.addProviderKey('openai', 'sk-openai-1234567890');
    s.addProviderKey('mistral', 'ms-key-abcdefgh');
    s.addProviderKey('openai', 'sk-openai-second-key');
    expect(store.getState().providerKeys).toEqual([
      { provider: 'mistral', key: 'ms-key-abcdefgh', active: true, keyPrefix: 'ms-key-a…' },
      { provider: 'openai', key: 'sk-openai-second-key', active: true, keyPrefix: 'sk-opena…' },
    ]);
    await vi.waitFor(async () =>
      expect(await get('PROVIDER_API_KEY_OPENAI')).toBe('{"k":"sk-openai-second-key","a":true}'),
    );
    s.toggleProviderKeyActive('openai');
    await vi.waitFor(async () =>
      expect(await get('PROVIDER_API_KEY_OPENAI')).toBe('{"k":"sk-openai-second-key","a":false}'),
    );
    s.updateProviderKey('openai', 'sk-openai-third');
    expect(store.getState().providerKeys[1]).toMatchObject({ key: 'sk-openai-third', keyPrefix: 'sk-opena…', active: false });
    await vi.waitFor(async () => expect(await get('PROVIDER_API_KEY_OPENAI')).toBe('{"k":"sk-openai-third","a":false}'));
    s.removeProviderKey('openai');
    expect(store.getState().providerKeys.map((e) => e.provider)).toEqual(['mistral']);
    await vi.waitFor(async () => expect(await get('PROVIDER_API_KEY_OPENAI')).toBeNull());

    secrets.saveOrvaApiKey('orva-key-1');
    expect(store.getState().orvaApiKey).toBe('orva-key-1');
    await vi.waitFor(async () => expect(await get('ORVA_API_KEY')).toBe('orva-key-1'));
    secrets.saveOrvaApiKey('');
    await vi.waitFor(async () => expect(await get('ORVA_API_KEY')).toBeNull());
    expect(storage.getItem('ovd-settings')).not.toContain('orva-key');
  });

  it('merge the server list with the local keys when syncing', async () => {
    const created: string[] = [];
    vi.doMock('../lib/providerKeyRegistry', () => ({
      listRemoteProviderKeys: async () => [
        { provider: 'openai', keyPrefix: 'sk-serv…', active: false, lastTestedAt: 't1', lastTestStatus: 'ok' },
      ],
      createRemoteProviderKey: async (provider: string, key: string) => {
        created.push(`${provider}:${key}`);
        return null;
      },
      updateRemoteProviderKey: async () => null,
      deleteRemoteProviderKey: async () => false,
    }));
    const { store, providerKeys } = await loadStore();
    store.setState({
      providerKeys: [
        { provider: 'openai', key: 'sk-local-openai', active: true },
        { provider: 'mistral', key: 'ms-local-key-123', active: true },
        { provider: 'google', key: '', active: true },
      ],
    });
    await expect(providerKeys.syncProviderKeysFromVM1()).resolves.toBe(true);
    // Background calls left by earlier tests' module copies may land on the mock too; only this test's keys count.
    expect(created.filter((c) => c.includes('-local-'))).toEqual(['mistral:ms-local-key-123']);
    expect(store.getState().providerKeys).toEqual([
      { provider: 'openai', key: 'sk-local-openai', active: false, keyPrefix: 'sk-serv…', lastTestedAt: 't1', lastTestStatus: 'ok', syncedFromRemote: true },
      { provider: 'mistral', key: 'ms-local-key-123', active: true, keyPrefix: 'ms-local…', lastTestedAt: null, lastTestStatus: null, syncedFromRemote: false },
    ]);
  });

  it('changes nothing when the server list is unavailable', async () => {
    const { store, providerKeys } = await loadStore();
    store.setState({ providerKeys: [{ provider: 'openai', key: 'k', active: true }] });
    await expect(providerKeys.syncProviderKeysFromVM1()).resolves.toBe(false);
    expect(store.getState().providerKeys).toEqual([{ provider: 'openai', key: 'k', active: true }]);
  });
});

describe('secrets helpers', () => {
  it.each([
    ['', { key: '', active: true }],
    ['{"k":"sk-1","a":false}', { key: 'sk-1', active: false }],
    ['{"k":"sk-1","a":"no"}', { key: 'sk-1', active: true }],
    ['{"a":false}', { key: '', active: false }],
    ['{broken', { key: '{broken', active: true }],
    ['sk-bare', { key: 'sk-bare', active: true }],
  ])('decodes %j', (text, expected) => {
    expect(decodeProviderKeySecret(text)).toEqual(expected);
  });

  it('encodes compact JSON with k before a, and an empty key as empty text', () => {
    expect(encodeProviderKeySecret('sk-1', false)).toBe('{"k":"sk-1","a":false}');
    expect(encodeProviderKeySecret('', true)).toBe('');
  });

  it('hydrates the proxy key and the two provider keys in one write', async () => {
    const { store, commands, secrets } = await loadStore();
    const { hydrateSecretsFromKeychain } = secrets;
    await commands.invoke('store_credential', { key: 'ORVA_API_KEY', value: 'orva-1' });
    await commands.invoke('store_credential', { key: 'PROVIDER_API_KEY_ANTHROPIC', value: 'sk-ant-bare' });
    await commands.invoke('store_credential', { key: 'PROVIDER_API_KEY_OPENAI', value: '{"k":"sk-oai","a":false}' });
    store.setState({ providerKeys: [{ provider: 'mistral', key: 'm', active: true }] });
    let writes = 0;
    const stop = store.subscribe(() => void writes++);
    await hydrateSecretsFromKeychain();
    stop();
    expect(writes).toBe(1);
    expect(store.getState().orvaApiKey).toBe('orva-1');
    expect(store.getState().providerKeys).toEqual([
      { provider: 'anthropic', key: 'sk-ant-bare', active: true },
      { provider: 'openai', key: 'sk-oai', active: false },
    ]);
  });

  it('logs a failed persist instead of passing it on', async () => {
    const { secrets } = await loadStore();
    const { persistSecret } = secrets;
    const channel = await import('../lib/host/channel');
    channel.setTransport({ call: async () => Promise.reject('keyring is locked') });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(persistSecret('ORVA_API_KEY', 'x')).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith('[credentials] Failed to persist ORVA_API_KEY:', 'keyring is locked');
  });
});

describe('following other windows', () => {
  it('does not start by itself when the store is imported in the quick-chat window', async () => {
    const page = Object.assign(new EventTarget(), { __OVD__: { label: 'quickchat' } });
    vi.stubGlobal('window', page);
    vi.stubGlobal('__OVD__', page.__OVD__);
    const { store } = await loadStore();
    storage.setItem('ovd-settings', JSON.stringify({ state: { theme: 'light' }, version: 5 }));
    page.dispatchEvent(Object.assign(new Event('storage'), { key: 'ovd-settings' }));
    await new Promise((r) => setTimeout(r, 0));
    expect(store.getState().theme).toBe('dark');
    vi.unstubAllGlobals();
  });

  it('reloads on a change of an ovd-settings entry or a clear, and ignores other keys', async () => {
    const { store, followSettingsFromOtherWindows } = await loadStore();
    const target = new EventTarget();
    const stop = followSettingsFromOtherWindows(target as unknown as Window);
    const storageEvent = (key: string | null) => Object.assign(new Event('storage'), { key });

    storage.setItem('ovd-settings', JSON.stringify({ state: { theme: 'light' }, version: 5 }));
    target.dispatchEvent(storageEvent('ovd_enc_AUTH_TOKEN'));
    expect(store.getState().theme).toBe('dark');
    target.dispatchEvent(storageEvent('ovd-settings'));
    await vi.waitFor(() => expect(store.getState().theme).toBe('light'));

    storage.setItem('ovd-settings', JSON.stringify({ state: { currency: 'usd' }, version: 5 }));
    target.dispatchEvent(storageEvent(null));
    await vi.waitFor(() => expect(store.getState().currency).toBe('usd'));

    stop();
    storage.setItem('ovd-settings', JSON.stringify({ state: { currency: 'nok' }, version: 5 }));
    target.dispatchEvent(storageEvent('ovd-settings'));
    await new Promise((r) => setTimeout(r, 0));
    expect(store.getState().currency).toBe('usd');
  });
});

// The page's store of preferences and account state. Filled synchronously
// from web storage when the page loads, and written through to the entry
// `ovd-settings` on every change. Secrets and volatile account figures are
// never written there: the secrets come from the credential store
// (`hydrateSecretsFromKeychain`), the figures from the account server.
import { create } from 'zustand';
import { createJSONStorage, persist, type StateStorage } from 'zustand/middleware';
import { buildConfig } from '../buildConfig';
import { deleteCredential, getCredentialOrEmpty, storeCredential } from '../lib/credentials';
import { currentWindowLabel } from '../lib/host/channel';

export type Theme = 'dark' | 'light';
export type Language = 'en' | 'nb';
export type CurrencySetting = 'auto' | 'usd' | 'nok';
export type SyncFrequency = 'live' | 'hourly' | 'daily' | 'manual';
export type ApiMode = 'orva-credits' | 'own-key';
export type LowBalanceLevel = 'ok' | 'warn' | 'critical' | 'empty';
export type BuyCreditsReason = 'userInitiated' | 'lowBalance';
export type AgentApplicationStatus = 'none' | 'pending' | 'approved' | 'rejected';
export type SidebarGroup = 'tools' | 'economy' | 'reportsLogs';

export const SIDEBAR_GROUPS: readonly SidebarGroup[] = ['tools', 'economy', 'reportsLogs'];

export interface ProviderKeyEntry {
  provider: string;
  /** "" when only the server knows the key. */
  key: string;
  active: boolean;
  keyPrefix?: string;
  lastTestedAt?: string | null;
  lastTestStatus?: string | null;
  syncedFromRemote?: boolean;
}

export interface RateLimitInfo {
  retryAfterSec: number;
  limit?: number;
  /** Milliseconds since the epoch, stamped by the store. */
  setAt: number;
}

export interface SettingsData {
  theme: Theme;
  language: Language;
  currency: CurrencySetting;
  userEmail: string;
  userName: string;
  isConnectedToOrvaco: boolean;
  welcomeBackPending: boolean;
  welcomeCompleted: boolean;
  syncFrequency: SyncFrequency;
  apiMode: ApiMode;
  useProxy: boolean;
  orvaApiKey: string;
  providerKeys: ProviderKeyEntry[];
  creditBalance: number;
  bonusRemainingUsd: number;
  firstPurchaseAt: string | null;
  totalAvailableUsd: number;
  lowBalanceLevel: LowBalanceLevel | null;
  lastToastedLowBalanceLevel: LowBalanceLevel | null;
  skippedUpdateVersion: string | null;
  usdToNokRate: number;
  usdToNokRateFetchedAt: string | null;
  enterpriseDiscountPct: number | null;
  enterpriseDiscountReason: string | null;
  enterpriseDiscountSetAt: string | null;
  showBuyCreditsModal: boolean;
  buyCreditsReason: BuyCreditsReason | null;
  showLogoutConfirm: boolean;
  sessionWarning: boolean;
  rateLimitInfo: RateLimitInfo | null;
  isVm1Reachable: boolean;
  demoMode: boolean;
  sidebarCollapsed: boolean;
  sidebarGroupCollapsed: Partial<Record<string, boolean>>;
  showSavingsBox: boolean;
  orvaEndpoint: string;
  authUrl: string;
  isAgent: boolean;
  ownAgentCode: string | null;
  agentApplicationStatus: AgentApplicationStatus;
}

export interface SettingsActions {
  toggleTheme(): void;
  setLanguage(v: Language): void;
  setCurrency(v: CurrencySetting): void;
  setUserEmail(v: string): void;
  setUserName(v: string): void;
  setConnectedToOrvaco(v: boolean): void;
  setWelcomeBackPending(v: boolean): void;
  setWelcomeCompleted(v: boolean): void;
  setSyncFrequency(v: SyncFrequency): void;
  setFirstPurchaseAt(v: string | null): void;
  setLowBalanceLevel(v: LowBalanceLevel | null): void;
  setLastToastedLowBalanceLevel(v: LowBalanceLevel | null): void;
  setSkippedUpdateVersion(v: string | null): void;
  setShowLogoutConfirm(v: boolean): void;
  setSessionWarning(v: boolean): void;
  setVm1Reachable(v: boolean): void;
  setDemoMode(v: boolean): void;
  setSidebarCollapsed(v: boolean): void;
  setShowSavingsBox(v: boolean): void;
  setOrvaEndpoint(v: string): void;
  setAuthUrl(v: string): void;
  setCreditBalance(v: number): void;
  setAgentStatus(isAgent: boolean, ownAgentCode: string | null, status: AgentApplicationStatus): void;
  setBonusAndTotalAvailable(bonus: number, total: number): void;
  setEnterpriseDiscount(pct: number | null, reason?: string | null, setAt?: string | null): void;
  setApiMode(mode: ApiMode): void;
  setUseProxy(flag: boolean): void;
  setOrvaApiKey(key: string): void;
  setUsdToNokRate(rate: number): void;
  setShowBuyCreditsModal(open: boolean, reason?: BuyCreditsReason): void;
  setRateLimitInfo(info: Omit<RateLimitInfo, 'setAt'> | null): void;
  toggleSidebar(): void;
  toggleSidebarGroup(group: string): void;
  setAllSidebarGroupsCollapsed(flag: boolean): void;
  addProviderKey(provider: string, key: string): void;
  removeProviderKey(provider: string): void;
  updateProviderKey(provider: string, key: string): void;
  toggleProviderKeyActive(provider: string): void;
  syncProviderKeysFromVM1(): Promise<boolean>;
}

export type SettingsState = SettingsData & SettingsActions;

export const SETTINGS_STORAGE_KEY = 'ovd-settings';
export const SETTINGS_VERSION = 5;

/** Fields never written to web storage. */
export const UNPERSISTED_FIELDS = [
  'orvaApiKey',
  'providerKeys',
  'showBuyCreditsModal',
  'showLogoutConfirm',
  'sessionWarning',
  'creditBalance',
  'bonusRemainingUsd',
  'totalAvailableUsd',
  'welcomeBackPending',
  'isVm1Reachable',
  'language',
] as const satisfies readonly (keyof SettingsData)[];

export function settingsDefaults(): SettingsData {
  return {
    theme: 'dark',
    language: 'en',
    currency: 'auto',
    userEmail: '',
    userName: '',
    isConnectedToOrvaco: false,
    welcomeBackPending: false,
    welcomeCompleted: false,
    syncFrequency: 'live',
    apiMode: 'orva-credits',
    useProxy: true,
    orvaApiKey: '',
    providerKeys: [],
    creditBalance: 0,
    bonusRemainingUsd: 0,
    firstPurchaseAt: null,
    totalAvailableUsd: 0,
    lowBalanceLevel: null,
    lastToastedLowBalanceLevel: null,
    skippedUpdateVersion: null,
    usdToNokRate: 9.25,
    usdToNokRateFetchedAt: null,
    enterpriseDiscountPct: null,
    enterpriseDiscountReason: null,
    enterpriseDiscountSetAt: null,
    showBuyCreditsModal: false,
    buyCreditsReason: null,
    showLogoutConfirm: false,
    sessionWarning: false,
    rateLimitInfo: null,
    isVm1Reachable: true,
    demoMode: false,
    sidebarCollapsed: false,
    sidebarGroupCollapsed: {},
    showSavingsBox: true,
    orvaEndpoint: buildConfig.OVD_DEFAULT_PROXY_URL,
    authUrl: buildConfig.OVD_DEFAULT_SIGNIN_URL,
    isAgent: false,
    ownAgentCode: null,
    agentApplicationStatus: 'none',
  };
}

type StoredState = Record<string, unknown>;

const isPlainObject = (v: unknown): v is StoredState => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * Brings a stored state of an older (or newer) shape to the current one.
 * Secrets that old versions kept in web storage are dropped, not moved.
 */
export function migrateSettingsState(persisted: unknown, version: number): StoredState {
  try {
    if (!isPlainObject(persisted)) {
      console.warn('[settingsStore] migrate: persisted state is not an object, resetting');
      return {};
    }
    const s: StoredState = { ...persisted };
    if (version < 3) {
      delete s.orvaApiKey;
      delete s.providerKeys;
      if (!('apiMode' in s)) s.apiMode = 'orva-credits';
      if (!('useProxy' in s)) s.useProxy = true;
      if (!('orvaEndpoint' in s)) s.orvaEndpoint = buildConfig.OVD_DEFAULT_PROXY_URL;
    }
    if (version < 4) delete s.language;
    if (version < 5) delete s.language;
    return s;
  } catch (e) {
    console.warn('[settingsStore] migrate failed, resetting to defaults:', e);
    return {};
  }
}

const unpersisted: ReadonlySet<string> = new Set(UNPERSISTED_FIELDS);

/** What is written: every data member except the unpersisted ones, including unknown members carried along. */
export function persistedPart(state: SettingsState): StoredState {
  const out: StoredState = {};
  for (const [k, v] of Object.entries(state)) {
    if (typeof v === 'function' || unpersisted.has(k)) continue;
    out[k] = v;
  }
  return out;
}

// Resolved at each access so the page's (or a test's) local storage is used
// even when it is installed after this module was loaded.
const localStorageAccess: StateStorage = {
  getItem: (name) => globalThis.localStorage?.getItem(name) ?? null,
  setItem: (name, value) => globalThis.localStorage?.setItem(name, value),
  removeItem: (name) => globalThis.localStorage?.removeItem(name),
};

const prefixOf = (key: string): string => `${key.slice(0, 8)}…`;

/** The credential entry of a provider's own key; only Anthropic and OpenAI have one. */
export function providerKeychainKey(provider: string): string | null {
  if (provider === 'anthropic') return 'PROVIDER_API_KEY_ANTHROPIC';
  if (provider === 'openai') return 'PROVIDER_API_KEY_OPENAI';
  return null;
}

/** Stores a non-empty value, deletes the entry for an empty one; logs a failure and never passes it on. */
export async function persistSecret(entry: string, value: string): Promise<void> {
  try {
    if (value) await storeCredential(entry, value);
    else await deleteCredential(entry);
  } catch (e) {
    console.error(`[credentials] Failed to persist ${entry}:`, e);
  }
}

/** Compact JSON {"k": key, "a": active}; an empty key encodes as "" (which deletes the entry). */
export function encodeProviderKeySecret(key: string, active: boolean): string {
  return key ? JSON.stringify({ k: key, a: active }) : '';
}

/** Reads both the JSON form and the bare key of older versions. */
export function decodeProviderKeySecret(text: string): { key: string; active: boolean } {
  if (!text) return { key: '', active: true };
  if (text.startsWith('{')) {
    try {
      const parsed: unknown = JSON.parse(text);
      const o = isPlainObject(parsed) ? parsed : {};
      return {
        key: typeof o.k === 'string' ? o.k : '',
        active: typeof o.a === 'boolean' ? o.a : true,
      };
    } catch {
      // A bare key that happens to begin with "{".
    }
  }
  return { key: text, active: true };
}

function background(task: () => Promise<unknown>): void {
  void task().catch(() => {
    // Remote failures of the key actions are silent; the local change stands.
  });
}

const registry = () => import('../lib/providerKeyRegistry');

export const useSettingsStore = create<SettingsState>()(
  persist(
    (set, get) => {
      const field =
        <K extends keyof SettingsData>(k: K) =>
        (v: SettingsData[K]) =>
          set({ [k]: v } as unknown as Partial<SettingsState>);
      return {
        ...settingsDefaults(),
        toggleTheme: () => set({ theme: get().theme === 'dark' ? 'light' : 'dark' }),
        setLanguage: field('language'),
        setCurrency: field('currency'),
        setUserEmail: field('userEmail'),
        setUserName: field('userName'),
        setConnectedToOrvaco: field('isConnectedToOrvaco'),
        setWelcomeBackPending: field('welcomeBackPending'),
        setWelcomeCompleted: field('welcomeCompleted'),
        setSyncFrequency: field('syncFrequency'),
        setFirstPurchaseAt: field('firstPurchaseAt'),
        setLowBalanceLevel: field('lowBalanceLevel'),
        setLastToastedLowBalanceLevel: field('lastToastedLowBalanceLevel'),
        setSkippedUpdateVersion: field('skippedUpdateVersion'),
        setShowLogoutConfirm: field('showLogoutConfirm'),
        setSessionWarning: field('sessionWarning'),
        setVm1Reachable: field('isVm1Reachable'),
        setDemoMode: field('demoMode'),
        setSidebarCollapsed: field('sidebarCollapsed'),
        setShowSavingsBox: field('showSavingsBox'),
        setOrvaEndpoint: field('orvaEndpoint'),
        setAuthUrl: field('authUrl'),
        setCreditBalance: field('creditBalance'),
        setAgentStatus: (isAgent, ownAgentCode, status) =>
          set({ isAgent, ownAgentCode, agentApplicationStatus: status }),
        setBonusAndTotalAvailable: (bonus, total) => set({ bonusRemainingUsd: bonus, totalAvailableUsd: total }),
        setEnterpriseDiscount: (pct, reason, setAt) =>
          set({
            enterpriseDiscountPct: pct,
            enterpriseDiscountReason: reason ?? null,
            enterpriseDiscountSetAt: setAt ?? null,
          }),
        setApiMode: (mode) => {
          set({ apiMode: mode });
          background(async () => (await import('../lib/apiSettingsSync')).pushApiSettings({ apiMode: mode }));
        },
        setUseProxy: (flag) => {
          set({ useProxy: flag });
          background(async () => (await import('../lib/apiSettingsSync')).pushApiSettings({ useProxy: flag }));
        },
        setOrvaApiKey: (key) => {
          set({ orvaApiKey: key });
          void persistSecret('ORVA_API_KEY', key);
        },
        setUsdToNokRate: (rate) => {
          if (typeof rate !== 'number' || !Number.isFinite(rate) || rate <= 0) {
            console.warn(`[settingsStore] setUsdToNokRate: ignoring invalid rate ${String(rate)}`);
            return;
          }
          set({ usdToNokRate: rate, usdToNokRateFetchedAt: new Date().toISOString() });
        },
        setShowBuyCreditsModal: (open, reason) =>
          set({ showBuyCreditsModal: open, buyCreditsReason: open ? (reason ?? 'userInitiated') : null }),
        setRateLimitInfo: (info) => set({ rateLimitInfo: info ? { ...info, setAt: Date.now() } : null }),
        toggleSidebar: () => set({ sidebarCollapsed: !get().sidebarCollapsed }),
        toggleSidebarGroup: (group) => {
          const current = get().sidebarGroupCollapsed;
          set({ sidebarGroupCollapsed: { ...current, [group]: !(current[group] ?? false) } });
        },
        setAllSidebarGroupsCollapsed: (flag) =>
          set({ sidebarGroupCollapsed: Object.fromEntries(SIDEBAR_GROUPS.map((g) => [g, flag])) }),
        addProviderKey: (provider, key) => {
          const others = get().providerKeys.filter((e) => e.provider !== provider);
          set({ providerKeys: [...others, { provider, key, active: true, keyPrefix: prefixOf(key) }] });
          const entry = providerKeychainKey(provider);
          if (entry) void persistSecret(entry, encodeProviderKeySecret(key, true));
          background(async () => {
            const r = await registry();
            const created = await r.createRemoteProviderKey(provider, key);
            if (!created) await r.updateRemoteProviderKey(provider, { key, active: true });
          });
        },
        removeProviderKey: (provider) => {
          set({ providerKeys: get().providerKeys.filter((e) => e.provider !== provider) });
          const entry = providerKeychainKey(provider);
          if (entry) void persistSecret(entry, '');
          background(async () => (await registry()).deleteRemoteProviderKey(provider));
        },
        updateProviderKey: (provider, key) => {
          const existing = get().providerKeys.find((e) => e.provider === provider);
          set({
            providerKeys: get().providerKeys.map((e) =>
              e.provider === provider ? { ...e, key, keyPrefix: prefixOf(key) } : e,
            ),
          });
          const entry = providerKeychainKey(provider);
          if (entry) void persistSecret(entry, encodeProviderKeySecret(key, existing?.active ?? true));
          background(async () => (await registry()).updateRemoteProviderKey(provider, { key }));
        },
        toggleProviderKeyActive: (provider) => {
          const existing = get().providerKeys.find((e) => e.provider === provider);
          if (!existing) return;
          const active = !existing.active;
          set({ providerKeys: get().providerKeys.map((e) => (e.provider === provider ? { ...e, active } : e)) });
          const entry = providerKeychainKey(provider);
          if (entry && existing.key) void persistSecret(entry, encodeProviderKeySecret(existing.key, active));
          background(async () => (await registry()).updateRemoteProviderKey(provider, { active }));
        },
        syncProviderKeysFromVM1: async () => {
          const r = await registry();
          const remote = await r.listRemoteProviderKeys();
          if (!remote) return false;
          const local = get().providerKeys;
          const next: ProviderKeyEntry[] = remote.map((rk) => ({
            provider: rk.provider,
            key: local.find((e) => e.provider === rk.provider)?.key ?? '',
            active: rk.active,
            keyPrefix: rk.keyPrefix,
            lastTestedAt: rk.lastTestedAt,
            lastTestStatus: rk.lastTestStatus,
            syncedFromRemote: true,
          }));
          const known = new Set(remote.map((rk) => rk.provider));
          for (const e of local) {
            if (known.has(e.provider) || !e.key) continue;
            let created = null;
            try {
              created = await r.createRemoteProviderKey(e.provider, e.key);
            } catch {
              created = null;
            }
            next.push({
              ...e,
              keyPrefix: created?.keyPrefix || prefixOf(e.key),
              lastTestedAt: created?.lastTestedAt ?? null,
              lastTestStatus: created?.lastTestStatus ?? null,
              syncedFromRemote: created !== null,
            });
          }
          set({ providerKeys: next });
          return true;
        },
      };
    },
    {
      name: SETTINGS_STORAGE_KEY,
      version: SETTINGS_VERSION,
      storage: createJSONStorage(() => localStorageAccess),
      partialize: (s) => persistedPart(s) as unknown as SettingsState,
      migrate: (persisted, version) => migrateSettingsState(persisted, version) as unknown as SettingsState,
      merge: (persisted, current) => (isPlainObject(persisted) ? { ...current, ...persisted } : current),
    },
  ),
);

/**
 * Loads the proxy key and the two provider keys from the credential store
 * into the store in one write; on failure logs and changes nothing.
 */
export async function hydrateSecretsFromKeychain(): Promise<void> {
  try {
    const [orva, anthropic, openai] = await Promise.all([
      getCredentialOrEmpty('ORVA_API_KEY'),
      getCredentialOrEmpty('PROVIDER_API_KEY_ANTHROPIC'),
      getCredentialOrEmpty('PROVIDER_API_KEY_OPENAI'),
    ]);
    const providerKeys: ProviderKeyEntry[] = [];
    for (const [provider, text] of [
      ['anthropic', anthropic],
      ['openai', openai],
    ] as const) {
      const { key, active } = decodeProviderKeySecret(text);
      if (key) providerKeys.push({ provider, key, active });
    }
    useSettingsStore.setState({ orvaApiKey: orva, providerKeys });
  } catch (e) {
    console.error('[settingsStore] Failed to hydrate secrets from keychain:', e);
  }
}

/**
 * Reloads the store whenever another window changes an `ovd-settings…`
 * entry or clears web storage. Only the quick-chat window follows the main
 * window this way. Returns the function that stops following.
 */
export function followSettingsFromOtherWindows(target: Pick<Window, 'addEventListener' | 'removeEventListener'>): () => void {
  const onStorage = (e: Event) => {
    const key = (e as StorageEvent).key;
    if (key === null || key === undefined || key.startsWith(SETTINGS_STORAGE_KEY)) {
      void useSettingsStore.persist.rehydrate();
    }
  };
  target.addEventListener('storage', onStorage);
  return () => target.removeEventListener('storage', onStorage);
}

if (typeof window !== 'undefined' && currentWindowLabel() === 'quickchat') {
  followSettingsFromOtherWindows(window);
}

// The page's store of preferences and account state. Filled synchronously
// from web storage when the page loads, and written through to the entry
// `ovd-settings` on every change. Secrets and volatile account figures are
// never written there: the secrets come from the credential store
// (`hydrateSecretsFromKeychain`), the figures from the account server.
//
// The store only stores: its actions set state. Writing secrets to the
// credential store, the provider-key registry and the pushes to the account
// server are services under ui/lib (secrets, providerKeys, apiSettingsSync)
// that reach the store through the port `connectSettingsServices` binds.
// Importing this module has no other effect than creating the store.
import { create } from 'zustand';
import { createJSONStorage, persist, type StateStorage } from 'zustand/middleware';
import { buildConfig } from '../buildConfig';
import { bindSettingsPort } from '../lib/settingsPort';
import { SETTINGS_STORAGE_KEY } from './settingsStorageKey';
import {
  keyPrefixOf,
  type AgentApplicationStatus,
  type ApiMode,
  type CurrencySetting,
  type Language,
  type LowBalanceLevel,
  type ProviderKeyEntry,
  type Theme,
} from '../lib/settingsTypes';

export type {
  AgentApplicationStatus,
  ApiMode,
  CurrencySetting,
  Language,
  LowBalanceLevel,
  ProviderKeyEntry,
  Theme,
} from '../lib/settingsTypes';
// The secret helpers kept their import path here when they moved to ui/lib.
export {
  decodeProviderKeySecret,
  encodeProviderKeySecret,
  hydrateSecretsFromKeychain,
  persistSecret,
  providerKeychainKey,
} from '../lib/secrets';

export type SyncFrequency = 'live' | 'hourly' | 'daily' | 'manual';
export type BuyCreditsReason = 'userInitiated' | 'lowBalance';
export type SidebarGroup = 'tools' | 'economy' | 'reportsLogs';

export const SIDEBAR_GROUPS: readonly SidebarGroup[] = ['tools', 'economy', 'reportsLogs'];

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
  /** A balance has been read (profile, answer, refund) since the page started or the user signed out: until then `creditBalance` is no figure. */
  creditBalanceKnown: boolean;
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
  /** A refresh the server refused signed the user out; the sign-in view says so. */
  sessionEnded: boolean;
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
  setSessionEnded(v: boolean): void;
  setVm1Reachable(v: boolean): void;
  setDemoMode(v: boolean): void;
  setSidebarCollapsed(v: boolean): void;
  setShowSavingsBox(v: boolean): void;
  setOrvaEndpoint(v: string): void;
  setAuthUrl(v: string): void;
  /** Sets the balance, which is then known. */
  setCreditBalance(v: number): void;
  /** The balance is unknown again (0 and not known), as at start. */
  forgetCreditBalance(): void;
  setAgentStatus(isAgent: boolean, ownAgentCode: string | null, status: AgentApplicationStatus): void;
  setBonusAndTotalAvailable(bonus: number, total: number): void;
  setEnterpriseDiscount(pct: number | null, reason?: string | null, setAt?: string | null): void;
  /** Sets the mode only; `changeApiMode` (ui/lib/apiSettingsSync) also pushes it. */
  setApiMode(mode: ApiMode): void;
  /** Sets the switch only; `changeUseProxy` (ui/lib/apiSettingsSync) also pushes it. */
  setUseProxy(flag: boolean): void;
  /** Sets the key only; `saveOrvaApiKey` (ui/lib/secrets) also writes its credential entry. */
  setOrvaApiKey(key: string): void;
  setUsdToNokRate(rate: number): void;
  setShowBuyCreditsModal(open: boolean, reason?: BuyCreditsReason): void;
  setRateLimitInfo(info: Omit<RateLimitInfo, 'setAt'> | null): void;
  toggleSidebar(): void;
  toggleSidebarGroup(group: string): void;
  setAllSidebarGroupsCollapsed(flag: boolean): void;
  // The four provider-key setters change the list only; the operations of
  // the same names in ui/lib/providerKeys also keep the credential store
  // and the registry in step.
  /** Replaces any entry of the provider with {key, active, keyPrefix}, last in the list. */
  addProviderKey(provider: string, key: string): void;
  removeProviderKey(provider: string): void;
  /** A new key and prefix, keeping the entry's active flag. */
  updateProviderKey(provider: string, key: string): void;
  toggleProviderKeyActive(provider: string): void;
}

export type SettingsState = SettingsData & SettingsActions;

export { SETTINGS_STORAGE_KEY };
export const SETTINGS_VERSION = 5;

/** Fields never written to web storage. */
export const UNPERSISTED_FIELDS = [
  'orvaApiKey',
  'providerKeys',
  'showBuyCreditsModal',
  'showLogoutConfirm',
  'sessionWarning',
  'sessionEnded',
  'creditBalance',
  'creditBalanceKnown',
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
    creditBalanceKnown: false,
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
    sessionEnded: false,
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
    if (version < 5) delete s.language;
    return s;
  } catch (e) {
    console.warn('[settingsStore] migrate failed, resetting to defaults:', e);
    return {};
  }
}

const unpersisted: ReadonlySet<string> = new Set(UNPERSISTED_FIELDS);
const dataFields: ReadonlySet<string> = new Set(Object.keys(settingsDefaults()));

// Members of the loaded state that name no field (left by older versions):
// written back with the state as they came, never merged into it, so that a
// stored member named like an action cannot replace the action.
let carriedMembers: StoredState = {};

/** The loaded state's fields, to be merged over the current state; other members are carried. */
function knownFields(persisted: unknown): Partial<SettingsData> {
  carriedMembers = {};
  const known: StoredState = {};
  if (!isPlainObject(persisted)) return {};
  for (const [k, v] of Object.entries(persisted)) {
    if (dataFields.has(k)) known[k] = v;
    else carriedMembers[k] = v;
  }
  return known as Partial<SettingsData>;
}

/** What is written: every kept field, and the members carried along from the loaded state. */
export function persistedPart(state: SettingsData): StoredState {
  const out: StoredState = { ...carriedMembers };
  for (const k of dataFields) {
    if (!unpersisted.has(k)) out[k] = state[k as keyof SettingsData];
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
        setSessionEnded: field('sessionEnded'),
        setVm1Reachable: field('isVm1Reachable'),
        setDemoMode: field('demoMode'),
        setSidebarCollapsed: field('sidebarCollapsed'),
        setShowSavingsBox: field('showSavingsBox'),
        setOrvaEndpoint: field('orvaEndpoint'),
        setAuthUrl: field('authUrl'),
        setCreditBalance: (v) => set({ creditBalance: v, creditBalanceKnown: true }),
        forgetCreditBalance: () => set({ creditBalance: 0, creditBalanceKnown: false }),
        setAgentStatus: (isAgent, ownAgentCode, status) =>
          set({ isAgent, ownAgentCode, agentApplicationStatus: status }),
        setBonusAndTotalAvailable: (bonus, total) => set({ bonusRemainingUsd: bonus, totalAvailableUsd: total }),
        setEnterpriseDiscount: (pct, reason, setAt) =>
          set({
            enterpriseDiscountPct: pct,
            enterpriseDiscountReason: reason ?? null,
            enterpriseDiscountSetAt: setAt ?? null,
          }),
        setApiMode: field('apiMode'),
        setUseProxy: field('useProxy'),
        setOrvaApiKey: field('orvaApiKey'),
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
          set({ providerKeys: [...others, { provider, key, active: true, keyPrefix: keyPrefixOf(key) }] });
        },
        removeProviderKey: (provider) => set({ providerKeys: get().providerKeys.filter((e) => e.provider !== provider) }),
        updateProviderKey: (provider, key) =>
          set({
            providerKeys: get().providerKeys.map((e) =>
              e.provider === provider ? { ...e, key, keyPrefix: keyPrefixOf(key) } : e,
            ),
          }),
        toggleProviderKeyActive: (provider) =>
          set({
            providerKeys: get().providerKeys.map((e) => (e.provider === provider ? { ...e, active: !e.active } : e)),
          }),
      };
    },
    {
      name: SETTINGS_STORAGE_KEY,
      version: SETTINGS_VERSION,
      storage: createJSONStorage(() => localStorageAccess),
      partialize: (s) => persistedPart(s) as unknown as SettingsState,
      migrate: (persisted, version) => migrateSettingsState(persisted, version) as unknown as SettingsState,
      merge: (persisted, current) => ({ ...current, ...knownFields(persisted) }),
    },
  ),
);

/** Binds this store to the services that read and set it (ui/lib/settingsPort); the page's start-up calls it. */
export function connectSettingsServices(): void {
  bindSettingsPort(useSettingsStore);
}

/**
 * Reloads the store whenever another window changes an `ovd-settings…`
 * entry or clears web storage. The quick-chat page's start-up calls it;
 * the main window does not follow. Returns the function that stops following.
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

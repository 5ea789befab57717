// The narrow view of the settings store that services use. Services never
// import the store: the store binds itself here (`connectSettingsServices`
// of ui/store/settingsStore.ts, called by the page's start-up), and the
// services reach its state and setters through `settingsPort()`.
import type {
  AgentApplicationStatus,
  ApiMode,
  CurrencySetting,
  Language,
  ProviderKeyEntry,
  Theme,
} from './settingsTypes';

export interface SettingsPortState {
  readonly theme: Theme;
  readonly language: Language;
  readonly currency: CurrencySetting;
  readonly apiMode: ApiMode;
  readonly useProxy: boolean;
  readonly userEmail: string;
  readonly userName: string;
  /** The sign-in address; only its origin is used (the account server's). */
  readonly authUrl: string;
  /** The compression proxy's base address. */
  readonly orvaEndpoint: string;
  readonly orvaApiKey: string;
  readonly providerKeys: readonly ProviderKeyEntry[];
  readonly creditBalance: number;
  readonly bonusRemainingUsd: number;
  readonly totalAvailableUsd: number;
  readonly enterpriseDiscountPct: number | null;
  readonly enterpriseDiscountReason: string | null;
  readonly enterpriseDiscountSetAt: string | null;
  readonly isAgent: boolean;
  readonly ownAgentCode: string | null;
  readonly agentApplicationStatus: AgentApplicationStatus;
  readonly sessionWarning: boolean;
  /** The buy-credits dialog is open. */
  readonly showBuyCreditsModal: boolean;
  setOrvaApiKey(key: string): void;
  setApiMode(mode: ApiMode): void;
  setUseProxy(flag: boolean): void;
  setLanguage(language: Language): void;
  setCurrency(currency: CurrencySetting): void;
  setUserEmail(email: string): void;
  setUserName(name: string): void;
  setConnectedToOrvaco(connected: boolean): void;
  setSessionWarning(raised: boolean): void;
  /** Set when a refused refresh signed the user out, for the sign-in view's line. */
  setSessionEnded(ended: boolean): void;
  setCreditBalance(balance: number): void;
  setUsdToNokRate(rate: number): void;
  setBonusAndTotalAvailable(bonus: number, total: number): void;
  setEnterpriseDiscount(pct: number | null, reason?: string | null, setAt?: string | null): void;
  setAgentStatus(isAgent: boolean, ownAgentCode: string | null, status: AgentApplicationStatus): void;
  setShowBuyCreditsModal(open: boolean, reason?: 'userInitiated' | 'lowBalance'): void;
  /** The rate-limit countdown; the store stamps the time it was set. */
  setRateLimitInfo(info: { retryAfterSec: number; limit?: number } | null): void;
  addProviderKey(provider: string, key: string): void;
  removeProviderKey(provider: string): void;
  updateProviderKey(provider: string, key: string): void;
  toggleProviderKeyActive(provider: string): void;
}

export interface SettingsPort {
  getState(): SettingsPortState;
  /** One shallow write of these fields. */
  setState(patch: { orvaApiKey?: string; providerKeys?: ProviderKeyEntry[]; theme?: Theme }): void;
}

let bound: SettingsPort | null = null;

/** Binds the store (or, in a test, anything of its shape); null unbinds. */
export function bindSettingsPort(port: SettingsPort | null): void {
  bound = port;
}

/** The bound store; throws when the page's start-up has not bound it. */
export function settingsPort(): SettingsPort {
  if (!bound) throw new Error('[settings] the settings store is not bound to its services');
  return bound;
}

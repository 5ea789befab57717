// The narrow view of the settings store that services use. Services never
// import the store: the store binds itself here (`connectSettingsServices`
// of ui/store/settingsStore.ts, called by the page's start-up), and the
// services reach its state and setters through `settingsPort()`.
import type { ApiMode, ProviderKeyEntry } from './settingsTypes';

export interface SettingsPortState {
  readonly orvaApiKey: string;
  readonly providerKeys: readonly ProviderKeyEntry[];
  setOrvaApiKey(key: string): void;
  setApiMode(mode: ApiMode): void;
  setUseProxy(flag: boolean): void;
  addProviderKey(provider: string, key: string): void;
  removeProviderKey(provider: string): void;
  updateProviderKey(provider: string, key: string): void;
  toggleProviderKeyActive(provider: string): void;
}

export interface SettingsPort {
  getState(): SettingsPortState;
  /** One shallow write of these fields. */
  setState(patch: { orvaApiKey?: string; providerKeys?: ProviderKeyEntry[] }): void;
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

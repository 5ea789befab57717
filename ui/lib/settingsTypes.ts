// Records of the settings store that services read and write too; the store
// (ui/store/settingsStore.ts) holds them, these modules only name them.

export type ApiMode = 'orva-credits' | 'own-key';
export type Theme = 'dark' | 'light';
export type Language = 'en' | 'nb';
export type CurrencySetting = 'auto' | 'usd' | 'nok';
export type AgentApplicationStatus = 'none' | 'pending' | 'approved' | 'rejected';
export type LowBalanceLevel = 'ok' | 'warn' | 'critical' | 'empty';

/** One own provider key; at most one entry per `provider`. */
export interface ProviderKeyEntry {
  provider: string;
  /** "" when only the server knows the key. */
  key: string;
  active: boolean;
  /** The first 8 characters and "…", or the server's prefix. */
  keyPrefix?: string;
  lastTestedAt?: string | null;
  lastTestStatus?: string | null;
  /** The entry is known to OrvaCo's registry. */
  syncedFromRemote?: boolean;
}

/** The display form of a key: its first 8 characters followed by "…". */
export const keyPrefixOf = (key: string): string => `${key.slice(0, 8)}…`;

/**
 * The display form of any secret text: `keyPrefixOf`, except that a text of
 * 8 characters or fewer shows none of itself, so no secret is shown whole.
 */
export const secretDisplayForm = (secret: string): string => (secret.length > 8 ? keyPrefixOf(secret) : '…');

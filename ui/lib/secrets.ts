// The page's secrets between the credential store and the settings store:
// the credential entries of the own provider keys, their encoding, writing a
// secret without failing the caller, and loading the secrets at start.
import { deleteCredential, getCredentialOrEmpty, storeCredential } from './credentials';
import { settingsPort } from './settingsPort';
import type { ProviderKeyEntry } from './settingsTypes';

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
      const o = typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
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

/**
 * Loads the proxy key and the two provider keys from the credential store
 * into the settings store in one write; on failure logs and changes nothing.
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
    settingsPort().setState({ orvaApiKey: orva, providerKeys });
  } catch (e) {
    console.error('[settingsStore] Failed to hydrate secrets from keychain:', e);
  }
}

/**
 * Sets the user's proxy key in the settings store and writes it to the
 * credential entry `ORVA_API_KEY` in the background (an empty key deletes
 * the entry); a failed write is logged and the key stays set.
 */
export function saveOrvaApiKey(key: string): void {
  settingsPort().getState().setOrvaApiKey(key);
  void persistSecret('ORVA_API_KEY', key);
}

// The user's own provider keys: the settings store holds them, the
// credential store keeps the Anthropic and OpenAI keys with their active
// flag, and OrvaCo's registry keeps a copy of every key. The views call
// these operations; the store's actions of the same names only set state.
// Remote calls run in the background and their failures are silent: the
// local change stands.
import {
  createRemoteProviderKey,
  deleteRemoteProviderKey,
  listRemoteProviderKeys,
  updateRemoteProviderKey,
} from './providerKeyRegistry';
import { encodeProviderKeySecret, persistSecret, providerKeychainKey } from './secrets';
import { settingsPort } from './settingsPort';
import { keyPrefixOf, type ProviderKeyEntry } from './settingsTypes';

function background(task: () => Promise<unknown>): void {
  void task().catch(() => undefined);
}

/**
 * Replaces the provider's entry with the key, active (created when missing),
 * and writes its credential entry; no registry call. For a key the caller
 * has just stored in the registry itself, so one save makes one write there.
 */
export function adoptRegisteredProviderKey(provider: string, key: string): void {
  settingsPort().getState().addProviderKey(provider, key);
  const entry = providerKeychainKey(provider);
  if (entry) void persistSecret(entry, encodeProviderKeySecret(key, true));
}

/** Replaces the provider's entry with the key, active; creates it remotely (or updates it there when that fails). */
export function addProviderKey(provider: string, key: string): void {
  adoptRegisteredProviderKey(provider, key);
  background(async () => {
    const created = await createRemoteProviderKey(provider, key);
    if (!created) await updateRemoteProviderKey(provider, { key, active: true });
  });
}

/** Drops the provider's entry, its credential entry and its remote copy. */
export function removeProviderKey(provider: string): void {
  settingsPort().getState().removeProviderKey(provider);
  const entry = providerKeychainKey(provider);
  if (entry) void persistSecret(entry, '');
  background(() => deleteRemoteProviderKey(provider));
}

/** A new key for the provider, keeping its active flag (true when it had no entry). */
export function updateProviderKey(provider: string, key: string): void {
  const port = settingsPort();
  const active = port.getState().providerKeys.find((e) => e.provider === provider)?.active ?? true;
  port.getState().updateProviderKey(provider, key);
  const entry = providerKeychainKey(provider);
  if (entry) void persistSecret(entry, encodeProviderKeySecret(key, active));
  background(() => updateRemoteProviderKey(provider, { key }));
}

/** Flips the entry's active flag, in the credential entry too when the key is known here. */
export function toggleProviderKeyActive(provider: string): void {
  const port = settingsPort();
  const existing = port.getState().providerKeys.find((e) => e.provider === provider);
  if (!existing) return;
  const active = !existing.active;
  port.getState().toggleProviderKeyActive(provider);
  const entry = providerKeychainKey(provider);
  if (entry && existing.key) void persistSecret(entry, encodeProviderKeySecret(existing.key, active));
  background(() => updateRemoteProviderKey(provider, { active }));
}

/**
 * Rebuilds the list from the registry: the server's records in its order
 * (with the local key where there is one), then each local key the server
 * does not know, created there on the way. False, and nothing changed, when
 * the registry's list cannot be had. The credential store is not touched.
 */
export async function syncProviderKeysFromVM1(): Promise<boolean> {
  const remote = await listRemoteProviderKeys();
  if (!remote) return false;
  const port = settingsPort();
  const local = port.getState().providerKeys;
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
      created = await createRemoteProviderKey(e.provider, e.key);
    } catch {
      created = null;
    }
    next.push({
      ...e,
      keyPrefix: created?.keyPrefix || keyPrefixOf(e.key),
      lastTestedAt: created?.lastTestedAt ?? null,
      lastTestStatus: created?.lastTestStatus ?? null,
      syncedFromRemote: created !== null,
    });
  }
  port.setState({ providerKeys: next });
  return true;
}

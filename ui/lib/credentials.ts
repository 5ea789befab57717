// Secrets in the operating system's credential store. The store takes only
// short values, so a value over KEYCHAIN_VALUE_LIMIT is encrypted with
// AES-GCM into web storage and the store keeps a marker; the AES key itself
// lives in the store under CREDENTIAL_ENC_KEY. No text of this module ever
// contains a secret value: warnings name the entry only.
import { invoke } from './host/commands';

/** Counted in UTF-16 code units; a value of exactly the limit goes to the store. */
export const KEYCHAIN_VALUE_LIMIT = 1200;
export const ENCRYPTED_KEY_PREFIX = 'ovd_enc_';
export const ENCRYPTED_MARKER = '__ENCRYPTED_IN_LS__';
export const ENCRYPTION_KEY_ENTRY = 'CREDENTIAL_ENC_KEY';

const IV_BYTES = 12;
const KEY_BYTES = 32;

function webStorage(): Storage {
  return globalThis.localStorage;
}

async function keychainSet(key: string, value: string): Promise<void> {
  await invoke('store_credential', { key, value });
}

async function keychainGet(key: string): Promise<string | null> {
  const v = await invoke('get_credential', { key });
  return v ?? null;
}

async function keychainDelete(key: string): Promise<void> {
  await invoke('delete_credential', { key });
}

function toHex(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function fromHex(hex: string): Uint8Array<ArrayBuffer> {
  if (!/^[0-9a-fA-F]{64}$/.test(hex)) throw new Error(`${ENCRYPTION_KEY_ENTRY} is not ${KEY_BYTES * 2} hexadecimal characters`);
  const out = new Uint8Array(KEY_BYTES);
  for (let i = 0; i < KEY_BYTES; i++) out[i] = Number.parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return out;
}

function toBase64(bytes: Uint8Array): string {
  let s = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) s += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(s);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

let keyHexInFlight: Promise<string> | null = null;

/**
 * The key's hex text, created on first need. Concurrent callers share one
 * read-or-create, so two parallel first stores cannot make two keys (the
 * second would orphan whatever the first encrypted).
 */
function encryptionKeyHex(): Promise<string> {
  keyHexInFlight ??= (async () => {
    try {
      const existing = await keychainGet(ENCRYPTION_KEY_ENTRY);
      if (existing) return existing;
      const hex = toHex(crypto.getRandomValues(new Uint8Array(KEY_BYTES)));
      await keychainSet(ENCRYPTION_KEY_ENTRY, hex);
      return hex;
    } finally {
      keyHexInFlight = null;
    }
  })();
  return keyHexInFlight;
}

/** Read from the store at every use (not cached), imported as a non-extractable AES-256-GCM key. */
async function getEncryptionKey(): Promise<CryptoKey> {
  const raw = fromHex(await encryptionKeyHex());
  return crypto.subtle.importKey('raw', raw, { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
}

/** base64(IV ‖ ciphertext ‖ tag), a fresh 12-byte IV each time. */
async function encryptForLocalStorage(text: string, key: CryptoKey): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const ct = new Uint8Array(
    await crypto.subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, new TextEncoder().encode(text)),
  );
  const out = new Uint8Array(IV_BYTES + ct.length);
  out.set(iv, 0);
  out.set(ct, IV_BYTES);
  return toBase64(out);
}

/** Fails on a wrong key or altered data (the tag check), never yields garbage. */
async function decryptFromLocalStorage(text: string, key: CryptoKey): Promise<string> {
  const bytes = fromBase64(text);
  if (bytes.length < IV_BYTES + 16) throw new Error('encrypted value is too short');
  const pt = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES), tagLength: 128 },
    key,
    bytes.subarray(IV_BYTES),
  );
  return new TextDecoder('utf-8', { fatal: true }).decode(pt);
}

/**
 * Stores one secret. A short value goes to the store (then any older
 * overflow is removed); a long one is encrypted into web storage and the
 * store gets the marker. Fails when the store refuses, leaving web storage
 * as it was, so a failure never leaves an older secret in force while
 * reporting success.
 */
export async function storeCredential(key: string, value: string): Promise<void> {
  const lsKey = ENCRYPTED_KEY_PREFIX + key;
  if (value.length <= KEYCHAIN_VALUE_LIMIT) {
    await keychainSet(key, value);
    webStorage().removeItem(lsKey);
    return;
  }
  const encrypted = await encryptForLocalStorage(value, await getEncryptionKey());
  const storage = webStorage();
  const previous = storage.getItem(lsKey);
  storage.setItem(lsKey, encrypted);
  try {
    await keychainSet(key, ENCRYPTED_MARKER);
  } catch (e) {
    if (previous === null) storage.removeItem(lsKey);
    else storage.setItem(lsKey, previous);
    console.warn(`[credentials] keychain marker write failed for "${key}":`, e);
    throw e;
  }
}

/**
 * The secret, or null when there is none or its overflow cannot be
 * decrypted. The store's value wins over an overflow entry; the overflow is
 * used when the store holds the marker or nothing. Fails when the store's
 * read fails.
 */
export async function getCredential(key: string): Promise<string | null> {
  const stored = await keychainGet(key);
  if (stored !== null && stored !== ENCRYPTED_MARKER) return stored;
  const overflow = webStorage().getItem(ENCRYPTED_KEY_PREFIX + key);
  if (!overflow) return null;
  try {
    return await decryptFromLocalStorage(overflow, await getEncryptionKey());
  } catch (e) {
    console.warn(`[credentials] Failed to decrypt ${key}:`, e);
    return null;
  }
}

/** Removes the secret and its overflow; a failed store delete fails before web storage is touched. */
export async function deleteCredential(key: string): Promise<void> {
  await keychainDelete(key);
  webStorage().removeItem(ENCRYPTED_KEY_PREFIX + key);
}

/** `getCredential` with null and every failure turned into "". Never rejects. */
export async function getCredentialOrEmpty(key: string): Promise<string> {
  try {
    return (await getCredential(key)) ?? '';
  } catch {
    return '';
  }
}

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
/** Re-reads of the stored key after an overflow write, each one after a key change by another window. */
const MAX_KEY_RECHECKS = 3;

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

/** The only form a key can have been written in: 32 bytes as hexadecimal text. */
const KEY_HEX = /^[0-9a-fA-F]{64}$/;

function fromHex(hex: string): Uint8Array<ArrayBuffer> {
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

/**
 * The stored key's hex text, or null when there is none. A stored text that
 * is not 64 hexadecimal characters counts as none (with a warning): nothing
 * can have been encrypted under it, so replacing it loses nothing, while
 * keeping it would block every long secret for good.
 */
async function storedKeyHex(): Promise<string | null> {
  const stored = await keychainGet(ENCRYPTION_KEY_ENTRY);
  if (!stored) return null;
  if (KEY_HEX.test(stored)) return stored;
  console.warn(`[credentials] ${ENCRYPTION_KEY_ENTRY} is not ${KEY_BYTES * 2} hexadecimal characters; replacing it`);
  return null;
}

let keyHexInFlight: Promise<string> | null = null;

/**
 * The key's hex text, created on first need. Concurrent callers of this
 * page share one read-or-create, so two parallel first stores cannot make
 * two keys; the other window's page is handled by `storeCredential`.
 */
function encryptionKeyHex(): Promise<string> {
  keyHexInFlight ??= (async () => {
    try {
      const existing = await storedKeyHex();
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

/** A non-extractable AES-256-GCM key from its hex text. */
function importKey(hex: string): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', fromHex(hex), { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
}

/** Read from the store at every use (not cached). */
async function getEncryptionKey(): Promise<CryptoKey> {
  return importKey(await encryptionKeyHex());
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
  const storage = webStorage();
  const previous = storage.getItem(lsKey);
  const restore = () => (previous === null ? storage.removeItem(lsKey) : storage.setItem(lsKey, previous));
  try {
    let hex = await encryptionKeyHex();
    storage.setItem(lsKey, await encryptForLocalStorage(value, await importKey(hex)));
    // The other window's page may have found no key either and stored its
    // own meanwhile; the key in the store is the one every later read uses,
    // so the value is encrypted again under it before the marker goes in.
    for (let attempt = 0; attempt < MAX_KEY_RECHECKS; attempt++) {
      const stored = await storedKeyHex();
      if (stored === null || stored === hex) break;
      hex = stored;
      storage.setItem(lsKey, await encryptForLocalStorage(value, await importKey(hex)));
    }
  } catch (e) {
    restore();
    throw e;
  }
  try {
    await keychainSet(key, ENCRYPTED_MARKER);
  } catch (e) {
    restore();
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

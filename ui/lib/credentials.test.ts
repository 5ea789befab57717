// Secret storage over the credential commands: short values in the store,
// long ones encrypted into web storage behind a marker.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { interceptTransport, startTestHost, type TestHost } from '../test/testHost';
import { installMemoryStorage, type MemoryStorage } from '../test/memoryStorage';
import { freshPage } from '../test/page';
import type { Transport } from './host/channel';

let host: TestHost;
let storage: MemoryStorage;

async function pageWith(transport: Transport = host) {
  return freshPage(transport);
}

beforeEach(async () => {
  host = await startTestHost();
  storage = installMemoryStorage();
});
afterEach(async () => {
  await host.stop();
  vi.restoreAllMocks();
});

describe('storeCredential and getCredential', () => {
  it('keeps a value of exactly 1,200 characters in the store and removes an older overflow', async () => {
    const page = await pageWith();
    const c = page.credentials;
    await c.storeCredential('AUTH_TOKEN', 'x'.repeat(1201));
    expect(storage.getItem('ovd_enc_AUTH_TOKEN')).not.toBeNull();
    const exact = 'y'.repeat(1200);
    await c.storeCredential('AUTH_TOKEN', exact);
    expect(await page.keyring.get('AUTH_TOKEN')).toBe(exact);
    expect(storage.getItem('ovd_enc_AUTH_TOKEN')).toBeNull();
    expect(await c.getCredential('AUTH_TOKEN')).toBe(exact);
  });

  it('encrypts a value of 1,201 characters into web storage and leaves only the marker in the store', async () => {
    const page = await pageWith();
    const c = page.credentials;
    const long = 'ø€😀'.repeat(400) + 'z'; // 1,601 UTF-16 units, multi-byte in UTF-8
    await c.storeCredential('ID_TOKEN', long);
    expect(await page.keyring.get('ID_TOKEN')).toBe('__ENCRYPTED_IN_LS__');
    const stored = storage.getItem('ovd_enc_ID_TOKEN')!;
    expect(stored).toMatch(/^[A-Za-z0-9+/]+=*$/);
    expect(stored).not.toContain('ø');
    // IV (12) + UTF-8 bytes + tag (16).
    expect(atob(stored).length).toBe(12 + new TextEncoder().encode(long).length + 16);
    expect(await c.getCredential('ID_TOKEN')).toBe(long);
    const hex = await page.keyring.get('CREDENTIAL_ENC_KEY');
    expect(hex).toMatch(/^[0-9a-f]{64}$/);
  });

  it('uses a fresh IV each time: two stores of one value give two texts that both decrypt', async () => {
    const page = await pageWith();
    const c = page.credentials;
    const long = 'a'.repeat(2000);
    await c.storeCredential('AUTH_TOKEN', long);
    const first = storage.getItem('ovd_enc_AUTH_TOKEN')!;
    await c.storeCredential('AUTH_TOKEN', long);
    const second = storage.getItem('ovd_enc_AUTH_TOKEN')!;
    expect(second).not.toBe(first);
    storage.setItem('ovd_enc_AUTH_TOKEN', first);
    expect(await c.getCredential('AUTH_TOKEN')).toBe(long);
  });

  it('gives null with a warning, never garbage, for tampered, truncated or foreign-key overflow', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const page = await pageWith();
    const c = page.credentials;
    await c.storeCredential('AUTH_TOKEN', 'k'.repeat(1500));
    const good = storage.getItem('ovd_enc_AUTH_TOKEN')!;
    const bytes = Uint8Array.from(atob(good), (ch) => ch.charCodeAt(0));
    bytes[20] = bytes[20]! ^ 1;
    const tampered = btoa(String.fromCharCode(...bytes));
    for (const bad of [tampered, good.slice(0, 20), '!!not base64!!']) {
      storage.setItem('ovd_enc_AUTH_TOKEN', bad);
      warn.mockClear();
      expect(await c.getCredential('AUTH_TOKEN')).toBeNull();
      expect(warn.mock.calls[0]?.[0]).toBe('[credentials] Failed to decrypt AUTH_TOKEN:');
    }
    // A deleted key makes the overflow unreadable; the next long store makes a new key.
    storage.setItem('ovd_enc_AUTH_TOKEN', good);
    const oldKey = await page.keyring.get('CREDENTIAL_ENC_KEY');
    await page.keyring.delete('CREDENTIAL_ENC_KEY');
    expect(await c.getCredential('AUTH_TOKEN')).toBeNull();
    await c.storeCredential('REFRESH_TOKEN', 'r'.repeat(1300));
    expect(await page.keyring.get('CREDENTIAL_ENC_KEY')).not.toBe(oldKey);
    expect(await c.getCredential('REFRESH_TOKEN')).toBe('r'.repeat(1300));
    // Warnings name the entry only.
    for (const call of warn.mock.calls) expect(JSON.stringify(call.map(String))).not.toContain('kkkk');
  });

  it('reads the overflow when the store holds the marker or nothing; the store wins otherwise', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const page = await pageWith();
    const c = page.credentials;
    await c.storeCredential('AUTH_TOKEN', 'L'.repeat(1300));
    await page.keyring.delete('AUTH_TOKEN');
    expect(await c.getCredential('AUTH_TOKEN')).toBe('L'.repeat(1300));
    await page.keyring.set('AUTH_TOKEN', 'short-wins');
    expect(await c.getCredential('AUTH_TOKEN')).toBe('short-wins');
    await page.keyring.set('OTHER', '__ENCRYPTED_IN_LS__');
    expect(await c.getCredential('OTHER')).toBeNull();
    expect(await c.getCredential('MISSING')).toBeNull();
    expect(warn).not.toHaveBeenCalled();
  });

  it('fails a long store whose marker cannot be written, keeping the older secret and web storage as they were', async () => {
    const page = await pageWith(
      interceptTransport(host, (cmd, a) => {
        if (cmd === 'store_credential' && a.value === '__ENCRYPTED_IN_LS__') throw 'keyring is locked';
      }),
    );
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const c = page.credentials;
    await c.storeCredential('AUTH_TOKEN', 'old-short');
    await expect(c.storeCredential('AUTH_TOKEN', 'n'.repeat(1500))).rejects.toBe('keyring is locked');
    expect(storage.getItem('ovd_enc_AUTH_TOKEN')).toBeNull();
    expect(await c.getCredential('AUTH_TOKEN')).toBe('old-short');
  });

  it('fails a short store that the store refuses, leaving the overflow in place', async () => {
    const page = await pageWith();
    await page.credentials.storeCredential('AUTH_TOKEN', 'q'.repeat(1300));
    const before = storage.getItem('ovd_enc_AUTH_TOKEN');
    const refusing = await pageWith(
      interceptTransport(host, (cmd) => {
        if (cmd === 'store_credential') throw 'value too long for the credential store';
      }),
    );
    await expect(refusing.credentials.storeCredential('AUTH_TOKEN', 'short')).rejects.toBe(
      'value too long for the credential store',
    );
    expect(storage.getItem('ovd_enc_AUTH_TOKEN')).toBe(before);
  });

  it('creates one encryption key for parallel first long stores', async () => {
    let keyWrites = 0;
    const page = await pageWith(
      interceptTransport(host, (cmd, a) => {
        if (cmd === 'store_credential' && a.key === 'CREDENTIAL_ENC_KEY') keyWrites++;
      }),
    );
    const c = page.credentials;
    await Promise.all([
      c.storeCredential('AUTH_TOKEN', 'a'.repeat(1500)),
      c.storeCredential('REFRESH_TOKEN', 'b'.repeat(1500)),
      c.storeCredential('ID_TOKEN', 'c'.repeat(1500)),
    ]);
    expect(keyWrites).toBe(1);
    expect(await c.getCredential('AUTH_TOKEN')).toBe('a'.repeat(1500));
    expect(await c.getCredential('REFRESH_TOKEN')).toBe('b'.repeat(1500));
    expect(await c.getCredential('ID_TOKEN')).toBe('c'.repeat(1500));
  });
});

describe('the encryption key', () => {
  it('is replaced, with a warning, when the stored one is not 64 hexadecimal characters', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const page = await pageWith();
    for (const malformed of ['not-a-key', 'ab'.repeat(31), `${'ab'.repeat(31)}zz`]) {
      await page.keyring.set('CREDENTIAL_ENC_KEY', malformed);
      warn.mockClear();
      await page.credentials.storeCredential('AUTH_TOKEN', 't'.repeat(1300));
      expect(await page.keyring.get('CREDENTIAL_ENC_KEY')).toMatch(/^[0-9a-f]{64}$/);
      expect(await page.credentials.getCredential('AUTH_TOKEN')).toBe('t'.repeat(1300));
      expect(warn.mock.calls.map((c) => String(c[0]))).toEqual([
        '[credentials] CREDENTIAL_ENC_KEY is not 64 hexadecimal characters; replacing it',
      ]);
    }
  });

  it('is one key for two windows that both found none: each value is encrypted under the stored one', async () => {
    // Both pages read the store before either writes its new key.
    let arrived = 0;
    let release!: () => void;
    const bothRead = new Promise<void>((r) => (release = r));
    const window = () =>
      interceptTransport(host, async (cmd, a) => {
        if (cmd === 'store_credential' && a.key === 'CREDENTIAL_ENC_KEY') {
          if (++arrived === 2) release();
          await bothRead;
        }
      });
    const main = await pageWith(window());
    const quick = await pageWith(window());
    await Promise.all([
      main.credentials.storeCredential('AUTH_TOKEN', 'a'.repeat(1500)),
      quick.credentials.storeCredential('REFRESH_TOKEN', 'b'.repeat(1500)),
    ]);
    expect(arrived).toBe(2);
    for (const page of [main, quick]) {
      expect(await page.credentials.getCredential('AUTH_TOKEN')).toBe('a'.repeat(1500));
      expect(await page.credentials.getCredential('REFRESH_TOKEN')).toBe('b'.repeat(1500));
    }
  });
});

describe('deleteCredential and getCredentialOrEmpty', () => {
  it('deletes the entry and its overflow; a failed delete leaves web storage untouched', async () => {
    const page = await pageWith();
    await page.credentials.storeCredential('AUTH_TOKEN', 'd'.repeat(1300));
    const failing = await pageWith(
      interceptTransport(host, (cmd) => {
        if (cmd === 'delete_credential') throw 'Secret Service unavailable';
      }),
    );
    await expect(failing.credentials.deleteCredential('AUTH_TOKEN')).rejects.toBe('Secret Service unavailable');
    expect(storage.getItem('ovd_enc_AUTH_TOKEN')).not.toBeNull();
    await page.credentials.deleteCredential('AUTH_TOKEN');
    expect(storage.getItem('ovd_enc_AUTH_TOKEN')).toBeNull();
    expect(await page.keyring.get('AUTH_TOKEN')).toBeNull();
    await expect(page.credentials.deleteCredential('NEVER_STORED')).resolves.toBeUndefined();
  });

  it('turns null and read failures into the empty text', async () => {
    const failing = await pageWith(
      interceptTransport(host, (cmd) => {
        if (cmd === 'get_credential') throw 'Secret Service unavailable';
      }),
    );
    await expect(failing.credentials.getCredential('AUTH_TOKEN')).rejects.toBe('Secret Service unavailable');
    expect(await failing.credentials.getCredentialOrEmpty('AUTH_TOKEN')).toBe('');
    const page = await pageWith();
    expect(await page.credentials.getCredentialOrEmpty('NONE')).toBe('');
  });
});

// The browser sign-in end to end through the host's real sign-in commands:
// the fake browser walks the stand-in's authorize page to the loopback
// listener. Every test that binds 127.0.0.1:19847 is in this file, so no
// two ever run at once.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { fakeBrowserEnv, readBrowserLog, type Answer, type StatePatch } from '../../tests/e2e/lib/standin.mjs';
import { untilInRealTime, useAccountStandin } from '../test/accountFixture';
import { accountPage } from '../test/accountPage';
import { interceptTransport } from '../test/testHost';

let dir: string;
let browserLog: string;
const fx = useAccountStandin({
  env: () => {
    browserLog = join(dir, `browser-${Date.now()}-${Math.random()}.jsonl`);
    return fakeBrowserEnv(browserLog);
  },
});

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-signin-'));
});
afterAll(() => {
  rmSync(dir, { recursive: true, force: true });
});

const storedTokens = async (page: Awaited<ReturnType<typeof accountPage>>) => ({
  access: await page.keyring.get('AUTH_TOKEN'),
  refresh: await page.keyring.get('REFRESH_TOKEN'),
  id: await page.keyring.get('ID_TOKEN'),
  expiresAt: fx.storage.getItem('ovd_auth_expires_at'),
});
const nothingStored = { access: null, refresh: null, id: null, expiresAt: null };

function jwt(payload: Record<string, unknown>): string {
  return `e30.${Buffer.from(JSON.stringify(payload)).toString('base64url')}.`;
}

function tokenReply(extra: Record<string, unknown>): Answer {
  return { json: { access_token: 'at-scripted', token_type: 'Bearer', expires_in: 3600, refresh_token: 'rt-scripted', ...extra } };
}

describe('login', () => {
  it('opens the authorize address, takes the callback, exchanges the code with its verifier and stores the tokens', async () => {
    const page = await accountPage(fx.host);
    const before = Date.now();
    await page.auth.login();

    const [opened] = readBrowserLog(browserLog).opened;
    const address = new URL(opened!);
    expect(`${address.origin}${address.pathname}`).toBe(`${page.accountServer.getApiOrigin()}/connect/authorize`);
    expect([...address.searchParams.keys()]).toEqual([
      'client_id', 'redirect_uri', 'response_type', 'scope', 'state', 'nonce', 'code_challenge', 'code_challenge_method',
    ]);
    expect(opened).toContain('&scope=openid+profile+email+roles+customer_info+offline_access&');
    const q = Object.fromEntries(address.searchParams);
    expect(q).toMatchObject({
      client_id: 'ovd-desktop',
      redirect_uri: 'http://localhost:19847/callback',
      response_type: 'code',
      code_challenge_method: 'S256',
    });
    expect(q.state).toMatch(/^[0-9a-f]{64}$/);
    expect(q.nonce).toMatch(/^[0-9a-f]{64}$/);
    expect(q.code_challenge).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(readBrowserLog(browserLog).followed[0]).toMatchObject({ callback_status: 200 });

    const [post] = await fx.standin.requests('POST account /connect/token');
    const form = new URLSearchParams(post!.body);
    expect([...form.keys()]).toEqual(['grant_type', 'code', 'redirect_uri', 'client_id', 'code_verifier']);
    expect(form.get('code_verifier')).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(post!.headers).toMatchObject({ 'content-type': 'application/x-www-form-urlencoded', accept: 'application/json' });

    const account = await fx.standin.state();
    expect(account.codes[0]).toMatchObject({ used: true, nonce: q.nonce, code_challenge: q.code_challenge });
    const stored = await storedTokens(page);
    expect(account.access_tokens.map((t) => t.token)).toContain(stored.access);
    expect(account.refresh_tokens).toContainEqual({ token: stored.refresh, active: true });
    expect(page.auth.decodeJwtPayload(stored.id!)).toMatchObject({ sub: 'standin-user-1', nonce: q.nonce });
    expect(Number(stored.expiresAt)).toBeGreaterThanOrEqual(before + 3_600_000);
    expect(Number(stored.expiresAt)).toBeLessThanOrEqual(Date.now() + 3_600_000);
  });

  it.each<[string, StatePatch['authorize'], string]>([
    ['an error without a description', { mode: 'error', error: 'access_denied' }, 'OIDC authorization error: access_denied'],
    ['an error with a description', { mode: 'error', error: 'access_denied', error_description: 'User said no' }, 'OIDC authorization error: access_denied — User said no'],
    ['no code', { mode: 'no_code' }, 'OIDC callback missing "code" parameter'],
  ])('refuses a callback with %s before the token endpoint is called', async (_what, authorize, text) => {
    await fx.standin.seed({ authorize });
    const page = await accountPage(fx.host);
    await expect(page.auth.login()).rejects.toThrow(new Error(text));
    expect(await fx.standin.requests('POST account /connect/token')).toEqual([]);
    expect(await storedTokens(page)).toEqual(nothingStored);
  });

  it.each<[string, StatePatch['authorize']]>([
    ['no state', { mode: 'no_state' }],
    ['another state', { mode: 'wrong_state' }],
  ])('leaves a callback with %s to the listener, which answers 400 and keeps waiting', async (_what, authorize) => {
    await fx.standin.seed({ authorize });
    const page = await accountPage(fx.host);
    const signIn = page.auth.login();
    signIn.catch(() => undefined);
    expect(await untilInRealTime(() => readBrowserLog(browserLog).followed.length > 0)).toBe(true);
    expect(readBrowserLog(browserLog).followed[0]).toMatchObject({ callback_status: 400 });
    await fx.host.call('oidc_cancel_callback', {});
    await expect(signIn).rejects.toThrow(new Error('OIDC callback cancelled by user'));
    expect(await fx.standin.requests('POST account /connect/token')).toEqual([]);
    expect(await storedTokens(page)).toEqual(nothingStored);
  });

  it.each([
    ['no state', 'http://127.0.0.1:19847/callback?code=c', 'OIDC callback missing "state" parameter'],
    ['another state', 'http://127.0.0.1:19847/callback?code=c&state=other', 'OIDC state mismatch — possible CSRF, aborting'],
  ])('still refuses a callback address with %s itself', async (_what, address, text) => {
    const page = await accountPage(fx.host);
    expect(() => page.auth.codeFromCallback(address, 'mine')).toThrow(new Error(text));
  });

  it.each<[string, Answer, string | null]>([
    ['an ID token with another nonce', tokenReply({ id_token: jwt({ sub: 's', nonce: 'replayed' }) }), 'OIDC nonce mismatch — possible id_token replay, aborting'],
    ['an ID token that does not decode', tokenReply({ id_token: 'not-a-jwt' }), 'OIDC nonce mismatch — possible id_token replay, aborting'],
    ['no ID token', tokenReply({}), null],
  ])('checks the nonce of a reply with %s', async (_what, reply, text) => {
    await fx.standin.script('POST account /connect/token', reply);
    const page = await accountPage(fx.host);
    if (text === null) {
      await page.auth.login();
      expect(await storedTokens(page)).toMatchObject({ access: 'at-scripted', refresh: 'rt-scripted', id: null });
    } else {
      await expect(page.auth.login()).rejects.toThrow(new Error(text));
      expect(await storedTokens(page)).toEqual(nothingStored);
    }
  });

  it('fails with the token endpoint’s error, storing nothing', async () => {
    await fx.standin.script('POST account /connect/token', { status: 400, json: { error: 'invalid_grant', error_description: 'code expired' } });
    const page = await accountPage(fx.host);
    await expect(page.auth.login()).rejects.toThrow(new Error('Token exchange failed (authorization_code): invalid_grant — code expired'));
    expect(await storedTokens(page)).toEqual(nothingStored);
  });

  it('gives up on a token endpoint silent for 30 s', async () => {
    vi.useFakeTimers({ now: Date.now(), toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    await fx.standin.script('POST account /connect/token', { hang: true });
    const page = await accountPage(fx.host);
    const signIn = page.auth.login();
    signIn.catch(() => undefined);
    await untilInRealTime(async () => (await fx.standin.requests('POST account /connect/token')).length > 0);
    await vi.advanceTimersByTimeAsync(30_000);
    await expect(signIn).rejects.toThrow(new Error('Token endpoint timed out after 30s'));
    expect(await storedTokens(page)).toEqual(nothingStored);
  });

  it('leaves no half sign-in when storing the tokens fails part-way', async () => {
    const failing = interceptTransport(fx.host, (cmd, args) => {
      if (cmd === 'store_credential' && args.key === 'REFRESH_TOKEN') throw 'keyring is locked';
    });
    const page = await accountPage(failing);
    page.store.setState({ isConnectedToOrvaco: true });
    await expect(page.auth.login()).rejects.toThrow(new Error('keyring is locked'));
    expect(await storedTokens(page)).toEqual(nothingStored);
    expect(page.store.getState().isConnectedToOrvaco).toBe(false);
  });

  it('passes the listener’s and the browser command’s errors on unchanged', async () => {
    const busy = interceptTransport(fx.host, (cmd) => {
      if (cmd === 'oidc_await_callback') throw 'Failed to bind 127.0.0.1:19847: Address already in use';
    });
    const page = await accountPage(busy);
    await expect(page.auth.login()).rejects.toThrow(new Error('Failed to bind 127.0.0.1:19847: Address already in use'));
  });
});


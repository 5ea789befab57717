// The sign-in's token lifecycle against the real host code (the harness)
// and the OrvaCo stand-in: token replies, storing and clearing the tokens,
// refresh outcomes, the on-demand refresh of getAccessToken, one refresh in
// flight per page, and a refresh race between the two windows.
import { setTimeout as realSleep } from 'node:timers/promises';
import { describe, expect, it, vi } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { untilInRealTime, useAccountStandin } from '../test/accountFixture';
import { accountPage, type AccountPage } from '../test/accountPage';
import { interceptTransport } from '../test/testHost';
import type { Transport } from './host/channel';

const fx = useAccountStandin();

/** Only the page's timers and clock are fake; the harness and the stand-in run in real time. */
const useFakeClock = () =>
  vi.useFakeTimers({ now: Date.now(), toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });

/** A page signed in as the sign-in client leaves it: tokens stored through persistTokens, connected, with the proxy key. */
async function signedInPage(transport: Transport = fx.host) {
  const page = await accountPage(transport);
  const set = await fx.standin.issueTokens();
  await page.auth.persistTokens(set);
  const { orva_key: orvaKey } = await fx.standin.state();
  await page.keyring.set('ORVA_API_KEY', orvaKey!);
  page.store.setState({ isConnectedToOrvaco: true, orvaApiKey: orvaKey! });
  return { page, set };
}

async function storedSignIn(page: AccountPage) {
  return {
    access: await page.keyring.get('AUTH_TOKEN'),
    refresh: await page.keyring.get('REFRESH_TOKEN'),
    id: await page.keyring.get('ID_TOKEN'),
    orvaKey: await page.keyring.get('ORVA_API_KEY'),
    expiresAt: fx.storage.getItem('ovd_auth_expires_at'),
    connected: page.store.getState().isConnectedToOrvaco,
  };
}

/**
 * The work's outcome, moving the fake clock on in steps of 50 ms while it is
 * pending (the rotation grace, say), each after a real pause for the harness
 * and the stand-in; the 30 s time limit is not reached this way.
 */
async function settledWithClock<T>(work: Promise<T>): Promise<PromiseSettledResult<T>> {
  let outcome: PromiseSettledResult<T> | undefined;
  work.then(
    (value) => (outcome = { status: 'fulfilled', value }),
    (reason: unknown) => (outcome = { status: 'rejected', reason }),
  );
  for (let i = 0; i < 500 && !outcome; i++) {
    await realSleep(10);
    await vi.advanceTimersByTimeAsync(50);
  }
  if (!outcome) throw new Error('still pending');
  return outcome;
}

const tokenPosts = () => fx.standin.requests('POST account /connect/token');

/** Waits in real time (vi.waitFor would move the fake clock) until the stand-in has seen n token requests. */
async function untilTokenPosts(n: number): Promise<void> {
  await untilInRealTime(async () => (await tokenPosts()).length >= n);
}

describe('parseTokenResponse', () => {
  const reply = (status: number, body: string) => ({ status, body, headers: {} });
  const html = `<html>${'x'.repeat(300)}</html>`;

  it.each([
    ['an error with its description', reply(400, '{"error":"invalid_grant","error_description":"code expired"}'), 'Token exchange failed (authorization_code): invalid_grant — code expired'],
    ['an error with an empty description', reply(400, '{"error":"invalid_grant","error_description":""}'), 'Token exchange failed (authorization_code): invalid_grant'],
    ['an HTML page', reply(502, html), `Token exchange failed (authorization_code): Token endpoint returned 502: ${html.slice(0, 200)}`],
    ['JSON without an error member', reply(500, '{"message":"down"}'), 'Token exchange failed (authorization_code): Token endpoint returned 500: {"message":"down"}'],
    ['no access token', reply(200, '{"expires_in":3600}'), 'Token response missing access_token or expires_in'],
    ['expires_in as text', reply(200, '{"access_token":"a","expires_in":"3600"}'), 'Token response missing access_token or expires_in'],
    ['a list', reply(200, '[]'), 'Token response missing access_token or expires_in'],
  ])('refuses a reply with %s', async (_what, r, text) => {
    const { auth } = await accountPage(fx.host);
    expect(() => auth.parseTokenResponse(r, 'authorization_code')).toThrow(new Error(text));
  });

  it('names the parser error and the body start of a reply that is not JSON', async () => {
    const { auth } = await accountPage(fx.host);
    expect(() => auth.parseTokenResponse(reply(200, 'oops'), 'refresh_token')).toThrow(
      /^Token endpoint returned non-JSON body: .+; body=oops$/,
    );
  });

  it('takes the four members and ignores the rest; refresh and ID tokens are optional', async () => {
    const { auth } = await accountPage(fx.host);
    expect(auth.parseTokenResponse(reply(200, '{"access_token":"a","expires_in":60,"scope":"openid"}'), 'g')).toEqual({
      access_token: 'a',
      expires_in: 60,
    });
    expect(
      auth.parseTokenResponse(reply(200, '{"access_token":"a","expires_in":60,"refresh_token":"r","id_token":"i"}'), 'g'),
    ).toEqual({ access_token: 'a', expires_in: 60, refresh_token: 'r', id_token: 'i' });
  });
});

describe('persistTokens', () => {
  it('stores the set with an expiry of now + expires_in, and keeps the stored refresh token when none comes', async () => {
    useFakeClock();
    const { page, set } = await signedInPage();
    expect(await storedSignIn(page)).toMatchObject({
      access: set.access_token,
      refresh: set.refresh_token,
      id: set.id_token,
      expiresAt: String(Date.now() + 3_600_000),
    });
    await page.auth.persistTokens({ access_token: 'next-access', expires_in: 60 });
    expect(await storedSignIn(page)).toMatchObject({ access: 'next-access', refresh: set.refresh_token, id: set.id_token });
    expect(fx.lines.map((l) => l.text)).toContain('[auth] persistTokens: AUTH_TOKEN stored=true');
    expect(fx.lines.map((l) => l.text)).toContain('[auth] persistTokens: expires_in=60s');
  });

  it('raises sessionWarning when the refresh token does not read back, and clears it on the next good store', async () => {
    let hideRefresh = true;
    const forgetful: Transport = {
      call: (cmd, args) =>
        hideRefresh && cmd === 'get_credential' && args.key === 'REFRESH_TOKEN' ? Promise.resolve('null') : fx.host.call(cmd, args),
    };
    const page = await accountPage(forgetful);
    await page.auth.persistTokens({ access_token: 'a', expires_in: 60, refresh_token: 'r' });
    expect(page.store.getState().sessionWarning).toBe(true);
    expect(fx.lines).toContainEqual({
      level: 'warn',
      text: '[auth] persistTokens: REFRESH_TOKEN write verification failed — next silent renew will likely force re-auth',
    });
    hideRefresh = false;
    await page.auth.persistTokens({ access_token: 'a', expires_in: 60, refresh_token: 'r' });
    expect(page.store.getState().sessionWarning).toBe(false);
  });
});

describe('refreshTokens', () => {
  it('fails without a refresh token and sends nothing', async () => {
    const page = await accountPage(fx.host);
    await expect(page.auth.refreshTokens()).rejects.toThrow('No refresh token available — login required');
    expect(await tokenPosts()).toEqual([]);
  });

  it('posts the refresh grant and stores the rotated set', async () => {
    const { page, set } = await signedInPage();
    await page.auth.refreshTokens();
    const [post] = await tokenPosts();
    expect(post!.headers).toMatchObject({ 'content-type': 'application/x-www-form-urlencoded', accept: 'application/json' });
    expect(post!.body).toBe(`grant_type=refresh_token&refresh_token=${set.refresh_token}&client_id=ovd-desktop`);
    const after = await storedSignIn(page);
    expect(after.access).not.toBe(set.access_token);
    expect(after.refresh).not.toBe(set.refresh_token);
    expect((await fx.standin.state()).refresh_tokens).toContainEqual({ token: set.refresh_token, active: false });
  });

  const clears = true;
  const keeps = false;
  it.each<[string, boolean, Answer, string | RegExp]>([
    ['400', clears, { status: 400, json: { error: 'invalid_grant' } }, 'Refresh rejected (400): {"error":"invalid_grant"}'],
    ['401', clears, { status: 401, body: 'who are you' }, 'Refresh rejected (401): who are you'],
    ['429', keeps, { status: 429, body: 'slow down' }, 'Refresh rejected (429): slow down'],
    ['503', keeps, { status: 503, body: 'x'.repeat(400) }, `Refresh rejected (503): ${'x'.repeat(300)}`],
    ['a transport failure', keeps, { drop: true }, /^Refresh request failed: Request failed: .+ \(url: https:\/\/orvaco\.test\/connect\/token, method: POST\)$/],
  ])('after %s, clears the tokens: %s', async (_what, cleared, answer, text) => {
    useFakeClock();
    const { page, set } = await signedInPage();
    const before = await storedSignIn(page);
    await fx.standin.script('POST account /connect/token', answer);
    const start = Date.now();
    const outcome = await settledWithClock(page.auth.refreshTokens());
    expect(outcome.status).toBe('rejected');
    expect((outcome as PromiseRejectedResult).reason).toBeInstanceOf(Error);
    expect(((outcome as PromiseRejectedResult).reason as Error).message).toMatch(text);
    // Only a rejection waits for another window's renewal before it signs out.
    if (cleared) expect(Date.now() - start).toBeGreaterThanOrEqual(page.auth.ROTATION_GRACE_MS);
    // A sign-out by the server is said on the sign-in view; a passing failure is not.
    expect(page.store.getState().sessionEnded).toBe(cleared);
    if (cleared) {
      expect(await storedSignIn(page)).toEqual({ access: null, refresh: null, id: null, orvaKey: null, expiresAt: null, connected: false });
      expect(page.store.getState().orvaApiKey).toBe('');
    } else {
      expect(await storedSignIn(page)).toEqual(before);
      expect(before.refresh).toBe(set.refresh_token);
    }
  });

  it('keeps the set another window stores while a rejected refresh waits its grace', async () => {
    useFakeClock();
    let watching = false;
    let refreshReads = 0;
    const renewed = { access: 'at-from-the-other-window', refresh: 'rt-from-the-other-window' };
    // The other window's set lands after this page's first look, before its second.
    const racing = interceptTransport(fx.host, async (cmd, args) => {
      if (watching && cmd === 'get_credential' && args.key === 'REFRESH_TOKEN' && ++refreshReads === 3) {
        await fx.host.call('store_credential', { key: 'AUTH_TOKEN', value: renewed.access });
        await fx.host.call('store_credential', { key: 'REFRESH_TOKEN', value: renewed.refresh });
      }
    });
    const { page } = await signedInPage(racing);
    await fx.standin.script('POST account /connect/token', { status: 400, json: { error: 'invalid_grant' } });
    watching = true;
    expect(await settledWithClock(page.auth.refreshTokens())).toEqual({ status: 'fulfilled', value: undefined });
    expect(refreshReads).toBe(3);
    expect(await storedSignIn(page)).toMatchObject({ ...renewed, connected: true });
    expect(fx.lines.map((l) => l.text)).toContain('[auth] refresh rejected after another window renewed the sign-in; keeping its tokens');
  });

  it('gives up on a silent token endpoint after 30 s and keeps the tokens', async () => {
    useFakeClock();
    const { page } = await signedInPage();
    const before = await storedSignIn(page);
    await fx.standin.script('POST account /connect/token', { hang: true });
    const refresh = page.auth.refreshTokens();
    const settled = vi.fn();
    refresh.then(settled, settled);
    await untilTokenPosts(1);
    await vi.advanceTimersByTimeAsync(29_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(refresh).rejects.toThrow(new Error('Refresh request failed: Token endpoint timed out after 30s'));
    expect(await storedSignIn(page)).toEqual(before);
  });

  it('shares one request among the callers of a page', async () => {
    useFakeClock();
    const { page } = await signedInPage();
    vi.setSystemTime(Date.now() + 3_600_000);
    const tokens = await Promise.all([page.auth.getAccessToken(), page.auth.getAccessToken(), page.auth.refreshTokens()]);
    expect(await tokenPosts()).toHaveLength(1);
    const renewed = await page.keyring.get('AUTH_TOKEN');
    expect(tokens).toEqual([renewed, renewed, undefined]);
  });
});

describe('getAccessToken', () => {
  it('answers the stored token until 59 minutes have passed, then refreshes it', async () => {
    useFakeClock();
    const { page, set } = await signedInPage();
    const start = Date.now();
    vi.setSystemTime(start + 59 * 60_000 - 1);
    expect(await page.auth.getAccessToken()).toBe(set.access_token);
    expect(await tokenPosts()).toEqual([]);
    vi.setSystemTime(start + 59 * 60_000);
    const renewed = await page.auth.getAccessToken();
    expect(renewed).not.toBe(set.access_token);
    expect(renewed).toBe(await page.keyring.get('AUTH_TOKEN'));
    expect(await tokenPosts()).toHaveLength(1);
    expect(fx.storage.getItem('ovd_auth_expires_at')).toBe(String(start + 59 * 60_000 + 3_600_000));
  });

  it('answers null, with the warning, when nobody is signed in', async () => {
    const page = await accountPage(fx.host);
    expect(await page.auth.getAccessToken()).toBeNull();
    expect(await page.auth.isAuthenticated()).toBe(false);
    expect(fx.lines).toContainEqual({ level: 'warn', text: '[auth] getAccessToken: AUTH_TOKEN not found in keychain' });
  });

  it.each([
    ['missing', null, '[auth] getAccessToken: no EXPIRES_AT, attempting one-shot refresh'],
    ['not a number', 'soon', '[auth] getAccessToken: EXPIRES_AT is NaN, attempting one-shot refresh'],
  ])('refreshes once when the expiry is %s, and keeps the old token when that fails', async (_what, expiry, warning) => {
    const { page, set } = await signedInPage();
    const put = () => (expiry === null ? fx.storage.removeItem('ovd_auth_expires_at') : fx.storage.setItem('ovd_auth_expires_at', expiry));
    put();
    const renewed = await page.auth.getAccessToken();
    expect(renewed).not.toBe(set.access_token);
    expect(renewed).toBe(await page.keyring.get('AUTH_TOKEN'));
    expect(fx.lines).toContainEqual({ level: 'warn', text: warning });

    put();
    await fx.standin.script('POST account /connect/token', { status: 503, body: 'down' });
    expect(await page.auth.getAccessToken()).toBe(renewed);
    expect(fx.lines.at(-1)).toEqual({
      level: 'warn',
      text: '[auth] getAccessToken: refresh failed, returning stored token as-is: Refresh rejected (503): down',
    });
  });

  it.each([
    ['has expired: the frame warns', 3_600_000, true],
    ['is within its last minute: no warning yet', 3_570_000, false],
  ])('answers null when the on-demand refresh fails, with the error logged; the token %s', async (_what, later, warned) => {
    useFakeClock();
    const { page } = await signedInPage();
    vi.setSystemTime(Date.now() + later);
    await fx.standin.script('POST account /connect/token', { status: 500, body: 'down' });
    expect(await page.auth.getAccessToken()).toBeNull();
    expect(fx.lines).toContainEqual({ level: 'error', text: '[auth] on-demand refresh failed: Refresh rejected (500): down' });
    expect(await page.auth.isAuthenticated()).toBe(true);
    expect(page.store.getState().sessionWarning).toBe(warned);
  });
});

describe('a sign-in without a refresh token (a provider that grants no offline access)', () => {
  async function offlineLessPage() {
    const page = await accountPage(fx.host);
    const set = await fx.standin.issueTokens({ offline_access: false });
    expect(set.refresh_token).toBeUndefined();
    await page.auth.persistTokens(set);
    page.store.setState({ isConnectedToOrvaco: true });
    return { page, set };
  }

  it('raises the session warning at the first token asked for after the expiry, and refreshes nothing', async () => {
    useFakeClock();
    const { page, set } = await offlineLessPage();
    vi.setSystemTime(Date.now() + 59 * 60_000 - 1);
    expect(await page.auth.getAccessToken()).toBe(set.access_token);
    vi.setSystemTime(Date.now() + 60_001);
    expect(await page.auth.getAccessToken()).toBeNull();
    expect(page.store.getState().sessionWarning).toBe(true);
    expect(await page.auth.signInState()).toBe('session-lost');
    expect(fx.lines.map((l) => l.text)).toContain(
      '[auth] the access token has expired and cannot be renewed — raising the session warning',
    );
    expect(await tokenPosts()).toEqual([]);
  });

  it('the renewal waits for the expiry, then raises the warning and stops, without a refresh attempt', async () => {
    useFakeClock();
    const { page } = await offlineLessPage();
    page.auth.startSilentRenewTimer();
    await vi.advanceTimersByTimeAsync(59 * 60_000);
    await realSleep(100);
    expect(page.store.getState().sessionWarning).toBe(false);
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    await untilInRealTime(() => page.store.getState().sessionWarning);
    expect(page.store.getState().sessionWarning).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
    expect(await tokenPosts()).toEqual([]);
    expect(fx.lines.filter((l) => l.text.startsWith('[auth] silent renew failed'))).toEqual([]);
  });
});

describe('two windows', () => {
  it('both stay signed in when they refresh the same token at once and the server rotates it', async () => {
    useFakeClock();
    const { page: main, set } = await signedInPage(fx.host.window('main'));
    const quick = await accountPage(fx.host.window('quickchat'));
    vi.setSystemTime(Date.now() + 3_600_000);
    // The second refresh to reach the server comes after the first has
    // used the refresh token up.
    await fx.standin.script('POST account /connect/token', [{ pass: true }, { pass: true, delay_ms: 300 }]);
    // Under load either window's request may come first; the one rejected
    // may have to wait out the rotation grace.
    const both = await settledWithClock(Promise.all([main.auth.getAccessToken(), quick.auth.getAccessToken()]));
    expect(both.status).toBe('fulfilled');
    const [fromMain, fromQuick] = (both as PromiseFulfilledResult<(string | null)[]>).value;
    const posts = await tokenPosts();
    expect(posts.map((p) => new URLSearchParams(p.body).get('refresh_token'))).toEqual([set.refresh_token, set.refresh_token]);
    const stored = await storedSignIn(main);
    expect(stored.access).not.toBe(set.access_token);
    expect([fromMain, fromQuick]).toEqual([stored.access, stored.access]);
    expect(stored.refresh).not.toBe(set.refresh_token);
    expect((await fx.standin.state()).refresh_tokens).toContainEqual({ token: stored.refresh, active: true });
    expect(fx.lines.map((l) => l.text)).toContain('[auth] refresh rejected after another window renewed the sign-in; keeping its tokens');
    expect(await quick.auth.isAuthenticated()).toBe(true);
    expect([main.store.getState().isConnectedToOrvaco, stored.orvaKey]).toEqual([true, (await fx.standin.state()).orva_key]);
  });
});

/** Waits in real time until a console line that begins with this text has been logged; that line. */
async function untilLogged(start: string): Promise<string> {
  const logged = () => fx.lines.find((l) => l.text.startsWith(start));
  await untilInRealTime(() => logged() !== undefined);
  const found = logged();
  if (!found) throw new Error(`nothing logged beginning with ${start}`);
  return found.text;
}

describe('silent renewal', () => {
  it('renews on the tick that finds the token within 2 minutes of its expiry, and not before', async () => {
    useFakeClock();
    const { page, set } = await signedInPage();
    page.auth.startSilentRenewTimer();
    page.auth.startSilentRenewTimer();
    expect(vi.getTimerCount()).toBe(1);
    const start = Date.now();
    // Ticks at 1, 2, … minutes; the 58th is 2 minutes before the hour ends.
    await vi.advanceTimersByTimeAsync(57 * 60_000);
    expect(await tokenPosts()).toEqual([]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(Date.now() - start).toBe(58 * 60_000);
    await untilLogged('[auth] silent renew OK');
    expect(await tokenPosts()).toHaveLength(1);
    expect(await page.keyring.get('AUTH_TOKEN')).not.toBe(set.access_token);
    page.auth.stopSilentRenewTimer();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('does nothing on a tick without a readable expiry', async () => {
    useFakeClock();
    const { page } = await signedInPage();
    fx.storage.setItem('ovd_auth_expires_at', 'later');
    page.auth.startSilentRenewTimer();
    await vi.advanceTimersByTimeAsync(3 * 60_000);
    fx.storage.removeItem('ovd_auth_expires_at');
    await vi.advanceTimersByTimeAsync(3 * 60_000);
    expect(await tokenPosts()).toEqual([]);
    page.auth.stopSilentRenewTimer();
  });

  it('backs off after failures, skipping 1 − 1/2^K of the ticks, and gives up after five with sessionWarning', async () => {
    useFakeClock();
    const { page, set } = await signedInPage();
    vi.setSystemTime(Date.now() + 3_600_000);
    await fx.standin.script('POST account /connect/token', { drop: true, forever: true });
    const random = vi.spyOn(Math, 'random');
    page.auth.startSilentRenewTimer();
    const tick = async (draw: number) => {
      random.mockReturnValue(draw);
      await vi.advanceTimersByTimeAsync(60_000);
    };
    await tick(0);
    expect(await untilLogged('[auth] silent renew failed (attempt 1):')).toMatch(
      /^\[auth\] silent renew failed \(attempt 1\): Refresh request failed: Request failed: .+\(url: https:\/\/orvaco\.test\/connect\/token, method: POST\)$/,
    );
    // After K failures a draw below 1 − 1/2^K skips the tick; one at it tries.
    for (const [k, threshold] of [[1, 0.5], [2, 0.75], [3, 0.875], [4, 0.9375]] as const) {
      await tick(threshold - 0.001);
      await realSleep(150); // time enough for a refresh that should not have started
      expect(await tokenPosts(), `skipped after ${k} failures`).toHaveLength(k);
      await tick(threshold);
      await untilLogged(`[auth] silent renew failed (attempt ${k + 1}):`);
    }
    await untilLogged('[auth] silent renew giving up — user must re-authenticate');
    expect(page.store.getState().sessionWarning).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
    expect(await tokenPosts()).toHaveLength(5);
    expect(await page.keyring.get('AUTH_TOKEN')).toBe(set.access_token);
    expect(await page.auth.signInState()).toBe('session-lost');
  });
});

describe('logout, the ID token and the sign-in states', () => {
  const signedOut = { access: null, refresh: null, id: null, orvaKey: null, expiresAt: null, connected: false };

  it('logout stops renewal, clears the tokens and the proxy key, and has the refresh token revoked', async () => {
    useFakeClock();
    const { page, set } = await signedInPage();
    page.auth.startSilentRenewTimer();
    await fx.standin.clearRequests();
    expect(await page.auth.signInState()).toBe('signed-in');
    await page.auth.logout();
    expect(vi.getTimerCount()).toBe(0);
    expect(await storedSignIn(page)).toEqual(signedOut);
    expect(await page.auth.signInState()).toBe('signed-out');
    const [revocation, ...more] = await fx.standin.requests();
    expect(more).toEqual([]);
    expect(revocation).toMatchObject({ endpoint: 'POST account /connect/revocation', query: '' });
    expect(revocation!.headers['content-type']).toBe('application/x-www-form-urlencoded');
    expect(revocation!.body).toBe(`token=${set.refresh_token}&token_type_hint=refresh_token&client_id=ovd-desktop`);
    // The server takes the refresh token back: it can no longer be used.
    expect((await fx.standin.state()).refresh_tokens).toContainEqual({ token: set.refresh_token, active: false });
  });

  it.each<[string, Answer, string | RegExp]>([
    ['refuses it', { status: 503, body: 'down' }, '[auth] revocation answered 503: down; signed out locally only'],
    ['has no such endpoint', { status: 404, body: 'Not Found' }, '[auth] revocation answered 404: Not Found; signed out locally only'],
    ['cannot be reached', { drop: true }, /^\[auth\] revocation failed; signed out locally only: Request failed: /],
    ['never answers', { hang: true }, '[auth] revocation failed; signed out locally only: Revocation timed out after 5s'],
  ])('logout goes on when the server %s, and says so', async (_what, answer, warning) => {
    useFakeClock();
    const { page } = await signedInPage();
    await fx.standin.script('POST account /connect/revocation', answer);
    const start = Date.now();
    expect(await settledWithClock(page.auth.logout())).toEqual({ status: 'fulfilled', value: undefined });
    expect(Date.now() - start).toBeLessThanOrEqual(page.auth.REVOCATION_TIMEOUT_MS + 100);
    expect(await storedSignIn(page)).toEqual(signedOut);
    expect(fx.lines.filter((l) => l.level === 'warn').map((l) => l.text)).toContainEqual(
      typeof warning === 'string' ? warning : expect.stringMatching(warning),
    );
  });

  it('logout without a refresh token sends nothing', async () => {
    const page = await accountPage(fx.host);
    await page.auth.persistTokens(await fx.standin.issueTokens({ offline_access: false }));
    await fx.standin.clearRequests();
    await page.auth.logout();
    expect(await fx.standin.requests()).toEqual([]);
    expect(await page.auth.isAuthenticated()).toBe(false);
  });

  it('reports renewing while a refresh is in flight', async () => {
    const { page } = await signedInPage();
    await fx.standin.script('POST account /connect/token', { pass: true, delay_ms: 200 });
    const refresh = page.auth.refreshTokens();
    expect(await page.auth.signInState()).toBe('renewing');
    await refresh;
    expect(await page.auth.signInState()).toBe('signed-in');
  });

  it('decodes the stored ID token without verifying it, UTF-8 claims included', async () => {
    const { page, set } = await signedInPage();
    expect(await page.auth.getIdTokenClaims()).toMatchObject({ sub: 'standin-user-1', aud: 'ovd-desktop' });
    const b64url = (o: unknown) => Buffer.from(JSON.stringify(o)).toString('base64url');
    expect(page.auth.decodeJwtPayload(`x.${b64url({ name: 'Åse Ødegård' })}.`)).toEqual({ name: 'Åse Ødegård' });
    for (const bad of ['a.b', 'a.b.c.d', 'x.!!!.y', `x.${b64url([1, 2])}.y`, `x.${Buffer.from('{"a":').toString('base64url')}.y`]) {
      expect(page.auth.decodeJwtPayload(bad), bad).toBeNull();
    }
    await page.keyring.set('ID_TOKEN', set.id_token.split('.').slice(0, 2).join('.'));
    expect(await page.auth.getIdTokenClaims()).toBeNull();
    expect(fx.lines.at(-1)!.text).toMatch(/^\[auth\] Failed to parse id_token:/);
  });
});

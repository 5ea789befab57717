// The stand-in's client and the fake browser, without the program: the
// browser walks a sign-in from the authorize address to a loopback callback
// (127.0.0.1:19847, bound late as the program does), and the client's
// sign-in seeds tokens the account server accepts.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { request } from 'node:https';
import { connect } from 'node:tls';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { fakeBrowserEnv, fakeBrowserPath, readBrowserLog, Standin } from './lib/standin.mjs';

const run = promisify(execFile);
let standin;
let dir;

before(async () => {
  standin = await Standin.start();
  dir = mkdtempSync(join(tmpdir(), 'ovd-standin-'));
});
after(async () => {
  await standin?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});
beforeEach(() => standin.reset());

/** One HTTPS request to the stand-in under a host name: {status, headers, body}. */
function call(method, url, { headers = {}, body } = {}) {
  const u = new URL(url);
  return new Promise((res, rej) => {
    const req = request(
      {
        host: '127.0.0.1',
        port: standin.port,
        agent: false,
        method,
        path: u.pathname + u.search,
        servername: u.hostname,
        headers: { host: u.host, ...headers },
        ca: standin.ca,
      },
      (r) => {
        let text = '';
        r.setEncoding('utf8');
        r.on('data', (d) => (text += d));
        r.on('end', () => res({ status: r.statusCode, headers: r.headers, body: text }));
      },
    );
    req.on('error', rej);
    req.end(body);
  });
}

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

function authorizeAddress(state, challenge) {
  const q = new URLSearchParams({
    client_id: 'ovd-desktop',
    redirect_uri: 'http://localhost:19847/callback',
    response_type: 'code',
    scope: 'openid profile email roles customer_info offline_access',
    state,
    nonce: 'n-e2e',
    code_challenge: challenge,
    code_challenge_method: 'S256',
  });
  return `https://orvaco.test/connect/authorize?${q}`;
}

/** A loopback listener that starts late, as the program's does; the first callback's request. */
function lateCallbackListener(delayMs) {
  let server;
  const callback = new Promise((res) => {
    server = createServer((req, r) => {
      r.end('ok');
      res({ url: req.url, host: req.headers.host });
    });
  });
  const listening = new Promise((res) => setTimeout(() => server.listen(19847, '127.0.0.1', res), delayMs));
  return { callback, listening, close: () => new Promise((res) => server.close(res)) };
}

describe('the fake browser', () => {
  it('walks a sign-in to the loopback callback, whose code the token endpoint takes', async () => {
    const log = join(dir, 'walk.jsonl');
    const verifier = base64url(randomBytes(32));
    const challenge = base64url(createHash('sha256').update(verifier).digest());
    const address = authorizeAddress('s-e2e', challenge);
    const listener = lateCallbackListener(300);
    try {
      await run(fakeBrowserPath, [address], { env: { ...process.env, ...standin.env(), ...fakeBrowserEnv(log) } });
      const got = await listener.callback;
      assert.equal(got.host, 'localhost:19847');
      const q = new URL(got.url, 'http://localhost:19847').searchParams;
      assert.equal(q.get('state'), 's-e2e');
      assert.deepEqual(readBrowserLog(log), {
        opened: [address],
        followed: [{ followed: address, redirect: `http://localhost:19847${got.url}`, callback_status: 200 }],
      });
      const form = new URLSearchParams({
        grant_type: 'authorization_code',
        code: q.get('code'),
        redirect_uri: 'http://localhost:19847/callback',
        client_id: 'ovd-desktop',
        code_verifier: verifier,
      });
      const token = await call('POST', 'https://orvaco.test/connect/token', {
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body: form.toString(),
      });
      assert.equal(token.status, 200, token.body);
      const idToken = JSON.parse(token.body).id_token;
      assert.equal(JSON.parse(Buffer.from(idToken.split('.')[1], 'base64url')).nonce, 'n-e2e');
    } finally {
      await listener.close();
    }
  });

  it('records other addresses, and sign-ins when told not to follow, without a request', async () => {
    const log = join(dir, 'record.jsonl');
    const env = { ...process.env, ...standin.env() };
    const signIn = authorizeAddress('s', 'c');
    await run(fakeBrowserPath, ['https://orvaco.test/Customer/Billing?culture=en-US'], { env: { ...env, ...fakeBrowserEnv(log) } });
    await run(fakeBrowserPath, [signIn], { env: { ...env, ...fakeBrowserEnv(log, { follow: false }) } });
    assert.deepEqual(readBrowserLog(log), { opened: ['https://orvaco.test/Customer/Billing?culture=en-US', signIn], followed: [] });
    assert.deepEqual(await standin.requests(), []);
  });

  it('reports a sign-in page that does not redirect', async () => {
    const log = join(dir, 'refused.jsonl');
    await standin.script('GET account /connect/authorize', { status: 500, body: 'down' });
    const address = authorizeAddress('s', 'c');
    await run(fakeBrowserPath, [address], { env: { ...process.env, ...standin.env(), ...fakeBrowserEnv(log) } });
    assert.deepEqual(readBrowserLog(log).followed, [
      { followed: address, error: 'the sign-in page answered 500 without a redirect' },
    ]);
  });
});

describe('the client', () => {
  it('signs a page in with tokens the account server accepts', async () => {
    const stored = {};
    const page = { storeCredential: async (k, v) => (stored[k] = v), setItem: (k, v) => (stored[k] = v) };
    const before = Date.now();
    const set = await standin.signIn(page, { claims: { email: 'grace@example.com' }, expires_in: 600 });
    assert.deepEqual(Object.keys(stored).sort(), ['AUTH_TOKEN', 'ID_TOKEN', 'ORVA_API_KEY', 'REFRESH_TOKEN', 'ovd_auth_expires_at']);
    assert.equal(stored.ORVA_API_KEY, (await standin.state()).orva_key);
    const expiresAt = Number(stored.ovd_auth_expires_at);
    assert.ok(expiresAt >= before + 600_000 && expiresAt <= Date.now() + 600_000, String(expiresAt));
    assert.equal(JSON.parse(Buffer.from(set.id_token.split('.')[1], 'base64url')).email, 'grace@example.com');
    const me = await call('GET', 'https://orvaco.test/api/me', { headers: { authorization: `Bearer ${stored.AUTH_TOKEN}` } });
    assert.equal(me.status, 200);
    const refreshed = await call('POST', 'https://orvaco.test/connect/token', {
      headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ grant_type: 'refresh_token', refresh_token: stored.REFRESH_TOKEN, client_id: 'ovd-desktop' }).toString(),
    });
    assert.equal(refreshed.status, 200, refreshed.body);
  });

  it('filters the log and waits for a request; a bad script fails with the stand-in\'s text', async () => {
    await Promise.all([
      call('GET', 'https://orvaco.test/api/health?x=1'),
      call('POST', 'https://api.anthropic.com/v1/messages', { body: '{"model":"m"}' }),
    ]);
    const anthropic = await standin.waitForRequest({ role: 'anthropic' });
    assert.deepEqual([anthropic.endpoint, anthropic.json], ['POST anthropic /v1/messages', { model: 'm' }]);
    assert.deepEqual((await standin.requests('GET account /api/health')).map((e) => e.query), ['x=1']);
    assert.equal((await standin.requests((e) => e.method === 'PUT')).length, 0);
    await assert.rejects(standin.script('GET account /x', { stauts: 200 }), {
      message: 'stand-in POST /scripts: unknown member "stauts" in an answer',
    });
  });
});

/** The whole response to a GET, bytes as sent (latin1), over a TLS connection of our own. */
function rawGet(host, path) {
  return new Promise((res, rej) => {
    const socket = connect({ host: '127.0.0.1', port: standin.port, servername: host, ca: standin.ca }, () =>
      socket.end(`GET ${path} HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`),
    );
    let bytes = '';
    socket.setEncoding('latin1');
    socket.on('data', (d) => (bytes += d));
    socket.on('end', () => res(bytes));
    socket.on('error', rej);
  });
}

describe('the public pages', () => {
  it('writes the untyped page raw: a length and a body, and no Content-Type at all', async () => {
    const response = await rawGet('public.example', '/no-content-type');
    const [head, body] = response.split('\r\n\r\n');
    assert.deepEqual(head.split('\r\n'), ['HTTP/1.1 200 OK', 'Content-Length: 34', 'Connection: close']);
    assert.equal(body, 'Plain words served without a type.');
    assert.deepEqual((await standin.requests()).map((e) => e.endpoint), ['GET public.example /no-content-type']);
  });

  it('serves each page with its type, status and length; the redirect points at loopback', async () => {
    const pages = {
      '/article': [200, 'text/html; charset=utf-8'],
      '/plain': [200, 'text/plain; charset=utf-8'],
      '/image.png': [200, 'image/png'],
      '/long': [200, 'text/plain; charset=utf-8'],
      '/surrogate': [200, 'text/plain; charset=utf-8'],
      '/blank': [200, 'text/html; charset=utf-8'],
      '/missing': [404, 'text/html; charset=utf-8'],
    };
    for (const [path, [status, type]] of Object.entries(pages)) {
      const r = await call('GET', `https://public.example${path}`);
      assert.deepEqual([r.status, r.headers['content-type']], [status, type], path);
    }
    assert.equal((await call('GET', 'https://public.example/long')).body.length, 60_000);
    const surrogate = (await call('GET', 'https://public.example/surrogate')).body;
    assert.equal(surrogate.charCodeAt(49_999), 0xd83d);
    assert.equal(surrogate.codePointAt(49_999), 0x1f600);
    const redirect = await call('GET', 'https://public.example/to-loopback');
    assert.deepEqual([redirect.status, redirect.headers.location], [302, `https://127.0.0.1:${standin.port}/article`]);
  });
});

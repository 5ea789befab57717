// The service bridge: httpRequest through the host (against the stand-in)
// and through the web view's fetch when the host call fails; reading bodies
// with parseJsonOrError.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { accountPage } from '../test/accountPage';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';
import { parseJsonOrError } from './api';

describe('parseJsonOrError', () => {
  const page502 = `<!doctype html><html><head><title>502</title></head><body><h1>Bad gateway</h1>${'<p>upstream</p>'.repeat(40)}</body></html>`;
  it.each([
    ['{"a":1}', 200, { a: 1 }],
    ['[1,2]', 500, [1, 2]],
    ['OK', 200, { error: { message: 'Unexpected response (not JSON): OK' } }],
    ['y'.repeat(150), 204, { error: { message: `Unexpected response (not JSON): ${'y'.repeat(100)}` } }],
    [page502, 502, { error: { message: `HTTP 502: ${('502Bad gateway' + 'upstream'.repeat(40)).slice(0, 200)}` } }],
    ['  <br/>  ', 503, { error: { message: 'HTTP 503: Server error' } }],
    ['not json', 400, { error: { message: 'HTTP 400: not json' } }],
  ])('reads %j with status %i', (text, status, value) => {
    expect(parseJsonOrError(text, status)).toEqual(value);
  });
});

describe('httpRequest', () => {
  let standin: Standin;
  let host: TestHost;
  beforeAll(async () => {
    standin = await Standin.start();
  });
  afterAll(async () => {
    await standin?.stop();
  });
  beforeEach(async () => {
    await standin.reset();
    installMemoryStorage();
    host = await startTestHost({ env: standin.env() });
  });
  afterEach(async () => {
    vi.unstubAllGlobals();
    await host.stop();
  });

  it('goes through the host: GET by default, an empty body sent as none', async () => {
    const { api } = await accountPage(host);
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    const reply = await api.httpRequest('https://orvaco.test/api/health', { body: '' });
    expect(reply).toMatchObject({ status: 200, body: '{"status":"ok"}' });
    await api.httpRequest('https://orvaco.test/api/me/theme', { method: 'PUT', body: '{"theme":"dark"}', headers: { 'X-A': '1' } });
    const [get, put] = await standin.requests();
    expect([get!.method, get!.body, 'content-length' in get!.headers]).toEqual(['GET', '', false]);
    expect([put!.method, put!.body, put!.headers['x-a']]).toEqual(['PUT', '{"theme":"dark"}', '1']);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('makes the same request once with fetch when the host refuses, and reads its reply', async () => {
    const { api } = await accountPage(host);
    const fetch = vi.fn(
      async () => new Response('{"ok":true}', { status: 201, headers: { 'X-Trace': 'abc', 'Content-Type': 'application/json' } }),
    );
    vi.stubGlobal('fetch', fetch);
    const reply = await api.httpRequest('https://elsewhere.example/v1/x', {
      method: 'POST',
      headers: { Authorization: 'Bearer k' },
      body: '{"q":1}',
    });
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch).toHaveBeenCalledWith('https://elsewhere.example/v1/x', {
      method: 'POST',
      headers: { Authorization: 'Bearer k' },
      body: '{"q":1}',
    });
    expect(reply).toEqual({ status: 201, body: '{"ok":true}', headers: { 'x-trace': 'abc', 'content-type': 'application/json' } });
    expect(await standin.requests()).toEqual([]);
  });

  it('rejects with the fetch failure when both ways fail', async () => {
    const { api } = await accountPage(host);
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Load failed'))));
    await expect(api.httpRequest('https://elsewhere.example/')).rejects.toThrow('Load failed');
  });
});

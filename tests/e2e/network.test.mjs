// The network commands through the real program's channel, against the
// loopback OrvaCo stand-in: the test build's hooks send the configured host
// names (and public.example) to it on 127.0.0.1 and trust its throwaway CA.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { Driver, waitFor } from './lib/webdriver.mjs';
import { Standin } from './lib/standin.mjs';

const publicRefusal = 'URL must be a public https address (no localhost, no private IPs)';
const streamEvents = ['chat-stream-headers', 'chat-stream-chunk', 'chat-stream-error', 'chat-stream-done'];
const chatUrl = 'https://proxy.orvaco.test/v1/chat/completions';

let standin;
let driver;
let session;

before(async () => {
  standin = await Standin.start();
  driver = await Driver.start({ env: standin.env(['public.example']) });
  session = await driver.newSession();
  await session.waitForTestId('main-frame');
  await session.recordEvents(streamEvents);
});
after(async () => {
  await session?.close();
  await driver?.stop();
  await standin?.stop();
});

const chatRequest = (model, content = 'alpha beta gamma', stream = true) => ({
  url: chatUrl,
  method: 'POST',
  headers: { 'content-type': 'application/json', authorization: 'Bearer sk-e2e' },
  body: JSON.stringify({ model, stream, messages: [{ role: 'user', content }] }),
});

/** Waits until a "chat-stream-done" arrives; the stream's events in order. */
const untilDone = () =>
  waitFor(
    async () => {
      const events = await session.events();
      return events.some((e) => e.event === 'chat-stream-done') ? events : null;
    },
    { what: 'chat-stream-done' },
  );
const chunkText = (e) => JSON.parse(e.payload).choices[0].delta.content;

describe('http_request', () => {
  it('answers status, lower-case headers and body from an allowed host', async () => {
    const r = await session.invoke('http_request', {
      req: { url: 'https://orvaco.test/api/health', method: 'GET', headers: { 'X-Client': 'e2e' } },
    });
    assert.equal(r.ok, true, r.error);
    assert.equal(r.value.status, 200);
    assert.equal(r.value.body, '{"status":"ok"}');
    assert.equal(r.value.headers['content-type'], 'application/json');
    const logged = (await standin.requests()).at(-1);
    assert.deepEqual([logged.method, logged.host, logged.role, logged.path], ['GET', 'orvaco.test', 'account', '/api/health']);
    assert.equal(logged.headers['x-client'], 'e2e');
  });

  it('posts a body to the proxy and relays its usage headers', async () => {
    const r = await session.invoke('http_request', { req: chatRequest('m', 'ping pong', false) });
    assert.equal(r.ok, true, r.error);
    assert.equal(r.value.status, 200);
    assert.equal(JSON.parse(r.value.body).choices[0].message.content, 'ping pong');
    assert.equal(r.value.headers['x-orva-tokens-saved'], '40');
    const logged = (await standin.requests('POST proxy /v1/chat/completions')).at(-1);
    assert.equal(logged.headers['content-type'], 'application/json');
    assert.deepEqual(logged.json.messages, [{ role: 'user', content: 'ping pong' }]);
  });

  it('sends a URL with a backslash before "@" to the allowed host only, as its path', async () => {
    const r = await session.invoke('http_request', {
      req: { url: 'https://orvaco.test\\@example.com/api/health', method: 'GET', headers: {} },
    });
    assert.equal(r.ok, true, r.error);
    assert.equal(r.value.status, 404);
    const logged = (await standin.requests()).at(-1);
    assert.deepEqual([logged.host, logged.path], ['orvaco.test', '/@example.com/api/health']);
  });

  it('refuses an unapproved host and a header with a line break, sending nothing', async () => {
    const before = (await standin.requests()).length;
    assert.deepEqual(
      await session.invoke('http_request', { req: { url: 'https://example.com/x', method: 'GET', headers: {} } }),
      { ok: false, error: 'Refusing request to unapproved host: https://example.com/x' },
    );
    const url = 'https://orvaco.test/api/health';
    assert.deepEqual(
      await session.invoke('http_request', {
        req: { url, method: 'GET', headers: { 'x-bad': 'one\r\nX-Injected: two' } },
      }),
      { ok: false, error: `Request failed: invalid HTTP header value for "x-bad" (url: ${url}, method: GET)` },
    );
    assert.equal((await standin.requests()).length, before);
  });
});

describe('stream_chat_request and abort_chat_stream', () => {
  beforeEach(() => session.clearEvents());

  it('relays the headers, every chunk in order, then done', async () => {
    const r = await session.invoke('stream_chat_request', { req: chatRequest('standin-echo') });
    assert.deepEqual(r, { ok: true, value: null });
    const events = await untilDone();
    assert.deepEqual(
      events.map((e) => e.event),
      ['chat-stream-headers', 'chat-stream-chunk', 'chat-stream-chunk', 'chat-stream-chunk', 'chat-stream-done'],
    );
    assert.equal(events[0].payload['x-orva-tokens-saved'], '40');
    assert.equal('x-orva-server-note' in events[0].payload, false, 'a header that is not ASCII is dropped');
    assert.equal(events[0].payload['content-type'], 'text/event-stream');
    assert.deepEqual(events.slice(1, 4).map(chunkText), ['alpha ', 'beta ', 'gamma ']);
    assert.equal(events[4].payload, '');
    const logged = (await standin.requests()).at(-1);
    assert.equal(logged.endpoint, 'POST proxy /v1/chat/completions');
    assert.equal(logged.headers.authorization, 'Bearer sk-e2e');
  });

  it('reports an error status with its body as one error event, then done', async () => {
    const r = await session.invoke('stream_chat_request', { req: chatRequest('standin-429') });
    assert.deepEqual(r, { ok: true, value: null });
    const events = await untilDone();
    assert.deepEqual(
      events.map((e) => e.event),
      ['chat-stream-error', 'chat-stream-done'],
    );
    const error = JSON.parse(events[0].payload);
    assert.equal(error.status, 429);
    assert.deepEqual(JSON.parse(error.body), { error: { message: 'standin 429' } });
  });

  it('reports a connection lost mid-stream as a stream_io error after the chunks, then done', async () => {
    assert.deepEqual(await session.invoke('stream_chat_request', { req: chatRequest('standin-reset') }), {
      ok: true,
      value: null,
    });
    const events = await untilDone();
    assert.deepEqual(
      events.map((e) => e.event),
      ['chat-stream-headers', 'chat-stream-chunk', 'chat-stream-chunk', 'chat-stream-error', 'chat-stream-done'],
    );
    assert.deepEqual(events.slice(1, 3).map(chunkText), ['one ', 'two ']);
    assert.equal(JSON.parse(events[3].payload).kind, 'stream_io');
  });

  it('Stop during a slow drip ends the stream with done and no further chunk', async () => {
    const stream = await session.begin('stream_chat_request', { req: chatRequest('standin-slow') });
    await waitFor(async () => (await session.events()).filter((e) => e.event === 'chat-stream-chunk').length >= 2, {
      what: 'two chunks',
    });
    assert.deepEqual(await session.invoke('abort_chat_stream'), { ok: true, value: null });
    assert.deepEqual(await session.settled(stream), { ok: true, value: null });
    const events = await untilDone();
    await new Promise((r) => setTimeout(r, 300));
    const settled = await session.events();
    assert.deepEqual(settled, events, 'nothing after done');
    assert.equal(settled.at(-1).event, 'chat-stream-done');
    assert.ok(settled.filter((e) => e.event === 'chat-stream-chunk').length < 50, 'the drip was cut short');
    assert.equal(settled.some((e) => e.event === 'chat-stream-error'), false);
  });

  it('abort ends a silent stream', async () => {
    const stream = await session.begin('stream_chat_request', { req: chatRequest('standin-silent') });
    await waitFor(async () => (await session.events()).some((e) => e.event === 'chat-stream-headers'), {
      what: 'the headers event',
    });
    await session.invoke('abort_chat_stream');
    assert.deepEqual(await session.settled(stream), { ok: true, value: null });
    assert.deepEqual(
      (await untilDone()).map((e) => e.event),
      ['chat-stream-headers', 'chat-stream-done'],
    );
  });

  it('refuses an unapproved host without an event', async () => {
    const req = { ...chatRequest('m'), url: 'https://example.com/v1/chat/completions' };
    assert.deepEqual(await session.invoke('stream_chat_request', { req }), {
      ok: false,
      error: 'Refusing stream request to unapproved host: https://example.com/v1/chat/completions',
    });
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await session.events(), []);
  });
});

describe('fetch_public_url', () => {
  it('fetches a public name (sent to the stand-in by the test hooks)', async () => {
    await standin.script('GET public.example /api/health', { json: { status: 'ok' } });
    const r = await session.invoke('fetch_public_url', { url: 'https://public.example/api/health' });
    assert.equal(r.ok, true, r.error);
    assert.equal(r.value.status, 200);
    assert.equal(r.value.body, '{"status":"ok"}');
    assert.equal(r.value.headers['content-type'], 'application/json');
  });

  it('refuses loopback, localhost and plain http, sending nothing', async () => {
    const before = (await standin.requests()).length;
    for (const url of [
      `https://127.0.0.1:${standin.port}/api/health`,
      `https://localhost:${standin.port}/api/health`,
      `https://[::1]:${standin.port}/api/health`,
      'http://public.example/api/health',
    ]) {
      assert.deepEqual(await session.invoke('fetch_public_url', { url }), { ok: false, error: publicRefusal }, url);
    }
    assert.equal((await standin.requests()).length, before);
  });
});

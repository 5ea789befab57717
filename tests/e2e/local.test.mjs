// The local platform commands through the real program's channel: the
// screenshot, the credential store (the desktop session's unlocked Secret
// Service keyring), browser launch (the fake browser, which records what it
// is given), the sign-in listener on 127.0.0.1:19847 (reached by hand and by
// the fake browser walking a sign-in on the stand-in), bookmarks and the tray.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { connect, createServer } from 'node:net';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { after, before, describe, it } from 'node:test';
import { Driver, makeHome, waitFor } from './lib/webdriver.mjs';
import { fakeBrowserEnv, readBrowserLog, Standin } from './lib/standin.mjs';

const callbackPort = 19847;

let standin;
let driver;
let session;
let launches;

before(async () => {
  const home = makeHome();
  launches = join(home, 'launches.jsonl');
  standin = await Standin.start();
  driver = await Driver.start({ home, env: { ...standin.env(), ...fakeBrowserEnv(launches) } });
  session = await driver.newSession();
  await session.waitForTestId('main-frame');
});
after(async () => {
  await session?.close();
  await driver?.stop();
  await standin?.stop();
});

const launched = () => readBrowserLog(launches).opened;

/** Width and height of a PNG, after inflating every scan line of it. */
function decodePng(buffer) {
  assert.deepEqual([...buffer.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'PNG signature');
  let offset = 8;
  let header;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], color: body[9] };
    }
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
    if (type === 'IEND') break;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[header.color];
  const rowBytes = Math.ceil((header.width * channels * header.depth) / 8);
  const pixels = inflateSync(Buffer.concat(data));
  assert.equal(pixels.length, header.height * (1 + rowBytes), 'scan lines of the whole image');
  return header;
}

describe('take_screenshot', () => {
  it('answers a base64 PNG of the whole screen', async () => {
    const r = await session.invoke('take_screenshot');
    assert.equal(r.ok, true, r.error);
    const [, w, h] = execFileSync('xdpyinfo', { encoding: 'utf8' }).match(/dimensions:\s+(\d+)x(\d+) pixels/);
    const png = decodePng(Buffer.from(r.value, 'base64'));
    assert.deepEqual([png.width, png.height], [Number(w), Number(h)]);
  });
});

describe('credentials', () => {
  const key = `e2e-key-${process.pid}`;
  const lookup = (k) => spawnSync('secret-tool', ['lookup', 'service', 'orva-vendrel', 'account', k], { encoding: 'utf8' });

  it('store, get and delete round-trip through the Secret Service keyring', async () => {
    const value = 'sk-e2e ✓ €';
    assert.deepEqual(await session.invoke('store_credential', { key, value }), { ok: true, value: null });
    assert.equal(lookup(key).stdout, value);
    assert.deepEqual(await session.invoke('get_credential', { key }), { ok: true, value });
    assert.deepEqual(await session.invoke('delete_credential', { key }), { ok: true, value: null });
    assert.equal(lookup(key).status, 1, 'the keyring no longer holds it');
    assert.deepEqual(await session.invoke('get_credential', { key }), { ok: true, value: null });
    assert.deepEqual(await session.invoke('delete_credential', { key }), { ok: true, value: null });
  });

  it('refuses a value over the limit without storing it or naming it', async () => {
    const long = 'S'.repeat(1280);
    assert.equal((await session.invoke('store_credential', { key, value: long })).ok, true, 'exactly the limit');
    assert.equal(lookup(key).stdout, long);
    const r = await session.invoke('store_credential', { key, value: `${long}X` });
    assert.deepEqual(r, {
      ok: false,
      error: 'Failed to store credential: the secret is 1281 UTF-16 code units long; the limit is 1280',
    });
    assert.equal(lookup(key).stdout, long, 'the earlier value is kept');
    await session.invoke('delete_credential', { key });
  });
});

describe('browser launch', () => {
  it('oidc_open_browser hands the sign-in address to the launcher and refuses other authorities', async () => {
    const url = 'https://orvaco.test/api/auth/authorize?client_id=ovd&state=s1';
    assert.deepEqual(await session.invoke('oidc_open_browser', { url }), { ok: true, value: null });
    await waitFor(() => launched().includes(url), { what: 'the launcher to record the sign-in address' });
    const before = launched().length;
    assert.deepEqual(await session.invoke('oidc_open_browser', { url: 'https://evil.example/authorize' }), {
      ok: false,
      error: 'Only orvaco.test is allowed as OIDC authority',
    });
    assert.deepEqual(await session.invoke('oidc_open_browser', { url: 'http://orvaco.test/' }), {
      ok: false,
      error: 'Only https URLs are allowed',
    });
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(launched().length, before, 'nothing launched for a refused address');
  });

  it('open_external_url hands http(s) addresses to the launcher and refuses other schemes and characters', async () => {
    const url = 'http://docs.example/page?a=1';
    assert.deepEqual(await session.invoke('open_external_url', { url }), { ok: true, value: null });
    await waitFor(() => launched().includes(url), { what: 'the launcher to record the address' });
    const before = launched().length;
    assert.deepEqual(await session.invoke('open_external_url', { url: 'file:///etc/passwd' }), {
      ok: false,
      error: "Only http(s) URLs are allowed, got 'file'",
    });
    assert.deepEqual(await session.invoke('open_external_url', { url: 'https://docs.example/a$(id)' }), {
      ok: false,
      error: "Refusing to open URL containing unsafe character '$'",
    });
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(launched().length, before, 'nothing launched for a refused address');
  });
});

describe('sign-in callback listener', () => {
  // Connects until the listener accepts; the socket is left idle, as a
  // browser's preconnect would be.
  const preconnect = () =>
    waitFor(
      () =>
        new Promise((res) => {
          const s = connect(callbackPort, '127.0.0.1');
          s.once('connect', () => res(s));
          s.once('error', () => res(null));
        }),
      { what: 'the callback listener' },
    );
  const fetchText = (path) =>
    new Promise((res, rej) => {
      get({ host: '127.0.0.1', port: callbackPort, path, agent: false }, (r) => {
        let body = '';
        r.setEncoding('utf8');
        r.on('data', (d) => (body += d));
        r.on('end', () => res({ status: r.statusCode, type: r.headers['content-type'], body }));
      }).on('error', rej);
    });
  const portIsFree = () =>
    new Promise((res) => {
      const s = createServer();
      s.once('error', () => res(false));
      s.listen(callbackPort, '127.0.0.1', () => s.close(() => res(true)));
    });

  it('oidc_await_callback answers the callback address past an idle socket and another request', async () => {
    const wait = await session.begin('oidc_await_callback', { timeoutSecs: 30 });
    const idle = await preconnect();
    try {
      const favicon = await fetchText('/favicon.ico');
      assert.deepEqual([favicon.status, favicon.body], [404, 'Not found']);
      const second = await session.invoke('oidc_await_callback', { timeoutSecs: 5 });
      assert.deepEqual(second, {
        ok: false,
        error: `Failed to bind 127.0.0.1:${callbackPort}: Address already in use`,
      });
      const page = await fetchText('/callback?code=abc&state=xyz');
      assert.equal(page.status, 200);
      assert.match(page.type, /^text\/html/);
      assert.deepEqual(await session.settled(wait), {
        ok: true,
        value: { url: `http://127.0.0.1:${callbackPort}/callback?code=abc&state=xyz` },
      });
    } finally {
      idle.destroy();
    }
    assert.equal(await portIsFree(), true, 'the port is free once the command answered');
  });

  it('oidc_cancel_callback ends a running wait', async () => {
    const wait = await session.begin('oidc_await_callback', { timeoutSecs: 30 });
    const idle = await preconnect();
    try {
      assert.deepEqual(await session.invoke('oidc_cancel_callback'), { ok: true, value: null });
      assert.deepEqual(await session.settled(wait), { ok: false, error: 'OIDC callback cancelled by user' });
    } finally {
      idle.destroy();
    }
    assert.equal(await portIsFree(), true, 'the port is free once the command answered');
  });

  it('a sign-in opened in the fake browser comes back through the listener with the code and state', async () => {
    const query = new URLSearchParams({
      client_id: 'ovd-desktop',
      redirect_uri: 'http://localhost:19847/callback',
      response_type: 'code',
      scope: 'openid offline_access',
      state: 's-walk',
      nonce: 'n-walk',
      code_challenge: 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM',
      code_challenge_method: 'S256',
    });
    const url = `https://orvaco.test/connect/authorize?${query}`;
    // The sign-in's order: the browser first, then the listener it must wait for.
    assert.deepEqual(await session.invoke('oidc_open_browser', { url }), { ok: true, value: null });
    const callback = await session.invoke('oidc_await_callback', { timeoutSecs: 30 });
    assert.equal(callback.ok, true, callback.error);
    const answered = new URL(callback.value.url);
    assert.equal(answered.origin + answered.pathname, `http://127.0.0.1:${callbackPort}/callback`);
    assert.equal(answered.searchParams.get('state'), 's-walk');
    const [code] = (await standin.state()).codes;
    assert.deepEqual([answered.searchParams.get('code'), code.nonce], [code.code, 'n-walk']);
    const walked = await waitFor(() => readBrowserLog(launches).followed.at(-1), { what: 'the fake browser to finish' });
    assert.deepEqual([walked.followed, walked.callback_status], [url, 200]);
  });
});

describe('read_browser_bookmarks', () => {
  it('reads the browsers under the configuration folder, skipping a malformed file', async () => {
    const config = join(driver.home, 'config');
    const put = (folder, text) => {
      mkdirSync(join(config, folder, 'Default'), { recursive: true });
      writeFileSync(join(config, folder, 'Default', 'Bookmarks'), text);
    };
    assert.deepEqual(await session.invoke('read_browser_bookmarks'), { ok: true, value: [] }, 'no browser at all');
    const url = (name, u) => ({ type: 'url', name, url: u });
    put(
      'google-chrome',
      JSON.stringify({
        roots: {
          bookmark_bar: {
            type: 'folder',
            name: 'Bookmark Bar',
            children: [
              url('Docs', 'https://docs.example/'),
              { type: 'folder', name: 'Work', children: [url('', 'https://work.example/'), url('js', 'javascript:1')] },
            ],
          },
          other: { type: 'folder', name: 'Other', children: [url('Dup', 'https://docs.example/')] },
        },
      }),
    );
    put('chromium', '{"roots": {"bookmark_bar": ');
    put(
      'microsoft-edge',
      JSON.stringify({ roots: { synced: { type: 'folder', name: 'Phone', children: [url('News', 'http://news.example/')] } } }),
    );
    assert.deepEqual(await session.invoke('read_browser_bookmarks'), {
      ok: true,
      value: [
        { title: 'Docs', url: 'https://docs.example/', folder: 'Bookmarks bar / Bookmark Bar', browser: 'Chrome' },
        {
          title: 'https://work.example/',
          url: 'https://work.example/',
          folder: 'Bookmarks bar / Bookmark Bar / Work',
          browser: 'Chrome',
        },
        { title: 'News', url: 'http://news.example/', folder: 'Mobile bookmarks / Phone', browser: 'Edge' },
      ],
    });
  });
});

describe('update_tray_tooltip', () => {
  it('accepts a tooltip text and refuses one that is not text', async () => {
    assert.deepEqual(await session.invoke('update_tray_tooltip', { text: 'Orva Vendrel\nSaved 40 tokens' }), {
      ok: true,
      value: null,
    });
    assert.deepEqual(await session.invoke('update_tray_tooltip', { text: 7 }), {
      ok: false,
      error: 'invalid args `text` for command `update_tray_tooltip`: invalid type: integer `7`, expected a string',
    });
  });
});

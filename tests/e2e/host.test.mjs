// The program under WebDriver: the page renders, the command channel and
// the event channel work, and the capability and origin checks refuse.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';
import { Driver, waitFor } from './lib/webdriver.mjs';

describe('main window', () => {
  let driver;
  let session;
  before(async () => {
    driver = await Driver.start();
    session = await driver.newSession();
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
  });

  it('renders the embedded page on the application origin', async () => {
    await session.waitForTestId('main-frame');
    // The first address, index.html, matches no route: a fresh profile lands on the sign-in view.
    await waitFor(async () => (await session.url()) === 'ovd://localhost/onboarding', { what: 'the sign-in view' });
    const version = await session.find('version');
    // The frame's hidden ready marker carries the host's version.
    await waitFor(async () => (await session.property(version, 'textContent')) === '1.53.109', { what: 'the version text' });
    assert.equal(await session.execute('return window.__OVD__.label'), 'main');
    assert.equal(await session.execute('return window.isSecureContext'), true);
  });

  it('round-trips program and framework commands', async () => {
    assert.deepEqual(await session.invoke('oidc_cancel_callback'), { ok: true, value: null });
    assert.deepEqual(await session.invoke('plugin:app|version'), { ok: true, value: '1.53.109' });
    assert.deepEqual(await session.invoke('plugin:window|get_all_windows'), { ok: true, value: ['main'] });
    assert.deepEqual(await session.invoke('update_tray_tooltip', { text: 'Orva Vendrel\nSavings: $1.00' }), {
      ok: true,
      value: null,
    });
  });

  it('fails calls with exactly their error text', async () => {
    const cases = [
      ['plugin:window|maximize', {}, 'plugin:window|maximize not allowed by ACL'],
      ['plugin:global-shortcut|register', { shortcut: 'Alt+K' }, 'plugin:global-shortcut|register not allowed by ACL'],
      ['FS_READ_FILE', {}, 'command FS_READ_FILE not found'],
      ['update_tray_tooltip', { txt: 'x' }, null],
    ];
    for (const [cmd, args, text] of cases) {
      const r = await session.invoke(cmd, args);
      assert.equal(r.ok, false, cmd);
      if (text) assert.equal(r.error, text);
      else assert.match(r.error, /missing required key text/);
    }
  });

  it('delivers an emitted event to the listening page', async () => {
    await session.execute(`
      window.__e2eEvents = [];
      const original = window.__OVD__.onEvent;
      window.__OVD__.onEvent = (event, ids, payload) => {
        window.__e2eEvents.push({ event, ids, payload: JSON.parse(payload) });
        original(event, ids, payload);
      };`);
    assert.equal((await session.invoke('plugin:event|listen', { event: 'e2e-ping', handler: 4242 })).ok, true);
    for (const n of [1, 2, 3]) await session.invoke('plugin:event|emit', { event: 'e2e-ping', payload: { n } });
    await session.invoke('plugin:event|emit', { event: 'e2e-unheard', payload: 0 });
    const events = await waitFor(
      async () => {
        const got = await session.execute('return window.__e2eEvents');
        return got.length >= 3 ? got : null;
      },
      { what: 'three events' },
    );
    assert.deepEqual(
      events.map((e) => [e.event, e.ids, e.payload.n]),
      [
        ['e2e-ping', [4242], 1],
        ['e2e-ping', [4242], 2],
        ['e2e-ping', [4242], 3],
      ],
    );
  });

  it('refuses every call from a frame inside the page, sandboxed or of its own origin', async () => {
    // The page has no frames and its policy loads none; these two exist all
    // the same, as an injected element would make them.
    const blocked = await session.executeAsync(`const done = arguments[0];
      document.addEventListener('securitypolicyviolation', (e) => done(e.effectiveDirective), { once: true });
      const loaded = document.createElement('iframe');
      loaded.src = '/index.html';
      document.body.append(loaded);
      setTimeout(() => done('no violation'), 5000);`);
    assert.equal(blocked, 'frame-src');
    await session.execute(`
      for (const [id, sandbox] of [['e2e-sandboxed', 'allow-scripts'], ['e2e-blank', null]]) {
        const frame = document.createElement('iframe');
        frame.id = id;
        if (sandbox) frame.setAttribute('sandbox', sandbox);
        if (sandbox) frame.srcdoc = '<p>inside</p>';
        document.body.append(frame);
      }`);
    const calls = [
      ['store_credential', { key: 'E2E_FRAME_SECRET', value: 'from a frame' }],
      ['plugin:app|version', {}],
    ];
    for (const id of ['e2e-sandboxed', 'e2e-blank']) {
      const frame = await session.cmd('POST', '/element', { using: 'css selector', value: `#${id}` });
      await session.cmd('POST', '/frame', { id: frame });
      try {
        assert.equal(await session.execute('return window.origin'), id === 'e2e-sandboxed' ? 'null' : 'ovd://localhost');
        for (const [cmd, args] of calls) {
          assert.deepEqual(await session.invoke(cmd, args), { ok: false, error: `${cmd} not allowed by ACL` }, `${cmd} from ${id}`);
        }
      } finally {
        await session.cmd('POST', '/frame', { id: null });
      }
    }
    // The top document posting through the frame's own handler is the frame calling.
    const throughFrame = await session.executeAsync(`const done = arguments[0];
      document.getElementById('e2e-blank').contentWindow.webkit.messageHandlers.ipc
        .postMessage({ cmd: 'store_credential', args: { key: 'E2E_FRAME_SECRET', value: 'via the frame' } })
        .then(() => done('stored'), (e) => done(e.message));`);
    assert.equal(throughFrame, 'store_credential not allowed by ACL');
    assert.deepEqual(await session.invoke('get_credential', { key: 'E2E_FRAME_SECRET' }), { ok: true, value: null });
    assert.deepEqual(await session.invoke('plugin:app|version'), { ok: true, value: '1.53.109' });
    await session.execute(`for (const f of document.querySelectorAll('iframe')) f.remove();`);
  });

  it('keeps the page on its origin when it navigates away', async () => {
    const before = await session.url();
    assert.ok(before.startsWith('ovd://localhost/'), before);
    await session.execute(`location.href = 'https://example.invalid/'`);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await session.url(), before);
    const r = await session.invoke('plugin:window|create', { options: { label: 'x', url: 'https://example.invalid/' } });
    assert.deepEqual(r, { ok: false, error: 'window address refused: https://example.invalid/' });
    const dup = await session.invoke('plugin:window|create', { options: { label: 'main', url: 'index.html' } });
    assert.deepEqual(dup, { ok: false, error: 'a window with the label main already exists' });
  });
});

describe('a document off the application origin', () => {
  let server;
  let driver;
  let session;
  let origin;
  before(async () => {
    server = createServer((_req, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>foreign</title><p id="foreign">foreign</p>');
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    origin = `http://127.0.0.1:${server.address().port}`;
    driver = await Driver.start({ env: { OVD_TEST_FOREIGN_ORIGIN: origin } });
    session = await driver.newSession();
    await session.waitForTestId('main-frame');
    // The routes replace "/" by the first screen's address right after the
    // start-up; a navigation begun before that would be cancelled by it.
    await waitFor(async () => new URL(await session.url()).pathname !== '/', { what: 'the first screen' });
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
    server?.close();
  });

  it('is refused every command', async () => {
    await session.navigate(`${origin}/page.html`);
    assert.equal(await session.url(), `${origin}/page.html`);
    for (const cmd of ['oidc_cancel_callback', 'plugin:app|version', 'plugin:window|get_all_windows']) {
      assert.deepEqual(await session.invoke(cmd), { ok: false, error: `${cmd} not allowed by ACL` });
    }
  });
});

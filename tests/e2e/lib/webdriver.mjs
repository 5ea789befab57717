// A small W3C WebDriver client over Node's fetch, and the program's driver
// lifecycle: WebKitWebDriver on a free port, one session per test, the
// program started by the driver with "--automation".
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const root = resolve(new URL('../../..', import.meta.url).pathname);
export const binary = process.env.OVD_BINARY ?? join(root, 'build/test/orva-vendrel');
const driverPath = process.env.OVD_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';

function freePort() {
  return new Promise((res, rej) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
    s.on('error', rej);
  });
}

/**
 * Polls fn until it returns a truthy value or the deadline passes. The
 * default deadline is generous: it only bounds a failure, and files run two
 * at a time on small machines.
 */
export async function waitFor(fn, { timeout = 20000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      // A lost session never comes back: waiting on would only hide it.
      if (isLostSession(e)) throw e;
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(interval);
  }
}

/** A fresh folder for one program start (its XDG folders go below it). */
export function makeHome() {
  return mkdtempSync(join(tmpdir(), 'ovd-e2e-'));
}

/**
 * Removes the sign-in and the proxy key from the keyring. The keyring is
 * shared by every program of a test run, so a file that leaves them behind
 * makes the next file's fresh start a signed-in one.
 */
export async function forgetStoredSignIn(session) {
  for (const key of ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN', 'ORVA_API_KEY']) {
    await session.invoke('delete_credential', { key });
  }
}

/** Process ids whose parent is one of `parents`, but for zombies. */
function childrenOf(parents) {
  const pids = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const fields = statFields(name);
    if (fields && parents.includes(Number(fields[1])) && fields[0] !== 'Z') pids.push(Number(name));
  }
  return pids;
}

/** Whether any process has a file open or its working folder below `folder`. */
function inUse(folder) {
  const below = (target) => target === folder || target.startsWith(`${folder}/`);
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (below(readlinkSync(`/proc/${name}/cwd`))) return true;
      for (const fd of readdirSync(`/proc/${name}/fd`)) {
        if (below(readlinkSync(`/proc/${name}/fd/${fd}`))) return true;
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return false;
}

/** The fields of /proc/<pid>/stat after the command name (state first), or null when it is gone. */
function statFields(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

export class WebDriverError extends Error {
  constructor(status, value) {
    super(`${value?.error ?? status}: ${value?.message ?? ''}`);
    this.error = value?.error;
  }
}

/** Whether the driver answered that it no longer knows the session. */
const isLostSession = (e) => e instanceof WebDriverError && e.error === 'invalid session id';

export class Driver {
  /** Starts WebKitWebDriver with a fresh configuration and data folder for the program. */
  static async start({ env = {}, home = makeHome(), keepHome = false } = {}) {
    const childEnv = {
      ...process.env,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      // With only a loopback network (tests run in a private namespace) GIO's
      // monitor reports no network, and the page would see itself offline
      // without asking the stand-in; the base monitor always reports one.
      GIO_USE_NETWORK_MONITOR: 'base',
      ...env,
    };
    const d = new Driver(childEnv, home, keepHome);
    await d.spawn();
    return d;
  }

  constructor(childEnv, home, keepHome) {
    this.childEnv = childEnv;
    this.keepHome = keepHome;
    this.home = home;
    this.output = '';
  }

  /** Starts the driver's process on a free port and waits until it answers. */
  async spawn() {
    const port = await freePort();
    this.proc = spawn(driverPath, [`--port=${port}`], { env: this.childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
    this.proc.stdout.on('data', (b) => (this.output += b));
    this.proc.stderr.on('data', (b) => (this.output += b));
    this.base = `http://127.0.0.1:${port}`;
    await waitFor(() => fetch(`${this.base}/status`).then((r) => r.ok), { what: 'WebKitWebDriver' });
  }

  /** Ends the driver's process, by force when it does not go within `grace` ms. */
  async endDriver(grace = 5000) {
    const proc = this.proc;
    if (proc.exitCode !== null || proc.signalCode !== null) return;
    const exited = new Promise((res) => proc.once('exit', res));
    proc.kill('SIGTERM');
    const gone = await Promise.race([exited.then(() => true), sleep(grace).then(() => false)]);
    if (gone) return;
    proc.kill('SIGKILL');
    await exited;
  }

  async request(method, path, body, timeout = 30000) {
    const r = await fetch(this.base + path, {
      method,
      signal: AbortSignal.timeout(timeout),
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await r.json().catch(() => ({}));
    if (!r.ok) throw new WebDriverError(r.status, json.value);
    return json.value;
  }

  /**
   * A session on a newly started program. Under load WebKitWebDriver now and
   * then never answers the session's creation; the driver and the program
   * are then started again, once, and that is said on standard error.
   */
  async newSession() {
    try {
      return new Session(this, await this.createSessionId());
    } catch (e) {
      process.stderr.write(
        `creating a session failed (${e.message}); the driver's and the program's output ends:\n${this.output.slice(-4000)}\n` +
          'starting the driver and the program again\n',
      );
      await this.endPrograms();
      await this.endDriver();
      await this.spawn();
      return new Session(this, await this.createSessionId());
    }
  }

  async createSessionId() {
    const v = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
      },
    });
    return v.sessionId;
  }

  /** Ends the programs this driver started, by their ids, and waits for them. */
  async endPrograms() {
    for (const pid of this.programPids()) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // already gone
      }
    }
    const ended = await waitFor(() => this.programPids().length === 0, { what: 'the program to end' }).catch(() => false);
    if (ended) return;
    // A program that does not end holds the driver's output pipes, and with
    // them the test process.
    for (const pid of this.programPids()) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // gone meanwhile
      }
    }
    await waitFor(() => this.programPids().length === 0, { timeout: 5000, what: 'the program to be killed' }).catch(
      () => undefined,
    );
  }

  /** Process ids of the program started by this driver (its direct children). */
  programPids() {
    return childrenOf([this.proc.pid]);
  }

  /**
   * A session the driver no longer knows ("invalid session id") means the
   * program went away or dropped its automation connection: the error then
   * says whether the program still runs, with the end of the driver's and
   * the program's output, which is all there is to tell the two apart.
   */
  explainLostSession(error) {
    if (!isLostSession(error)) return error;
    const running = this.programPids();
    const tail = this.output.slice(-4000);
    return new Error(
      `${error.message}; the program is ${running.length > 0 ? `still running (${running.join(', ')})` : 'gone'}; ` +
        `the driver's and the program's output ends:\n${tail}`,
    );
  }

  async stop() {
    // The program may outlive its session (a hidden window keeps it running);
    // it holds the driver's output pipes, so end it first, by its id.
    await this.endPrograms();
    await this.endDriver();
    // The program's web and network processes outlive it for a moment, still
    // writing the page's storage below the home: a test that removes or
    // reuses the home must find it left alone.
    await waitFor(() => !inUse(this.home), { timeout: 10000, what: 'the home to be left alone' }).catch(() => undefined);
    if (!this.keepHome) rmSync(this.home, { recursive: true, force: true });
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
    // Until the test has done more than look for elements, a lost session
    // can be replaced by a fresh start without changing what the test sees.
    this.untouched = true;
    this.renewed = false;
  }

  cmd(method, path, body) {
    if (path !== '/element') this.untouched = false;
    return this.driver.request(method, `/session/${this.id}${path}`, body);
  }

  execute(script, args = []) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  executeAsync(script, args = []) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  /** Calls a host command from the current page: {ok, value} or {ok: false, error}. */
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.webkit.messageHandlers.ipc.postMessage({ cmd, args }).then(
         (v) => done({ ok: true, value: JSON.parse(v) }),
         (e) => done({ ok: false, error: e && e.message !== undefined ? e.message : String(e) }));`,
      [cmd, args],
    );
  }

  /** Stores a credential through the host, as the page does; throws with the host's text. */
  async storeCredential(key, value) {
    const r = await this.invoke('store_credential', { key, value });
    if (!r.ok) throw new Error(`store_credential ${key}: ${r.error}`);
  }

  /** Sets an item of the page's web storage. */
  setItem(key, value) {
    return this.execute('localStorage.setItem(arguments[0], arguments[1])', [key, value]);
  }

  /**
   * Calls a page service through the test build's seam window.__ovdTest
   * (ui/testSeam.ts) by its path, e.g. seam('auth.login') or
   * seam('outbox.listOutbox'): {ok, value} or {ok: false, error} with the
   * thrown error's message.
   */
  seam(path, ...args) {
    return this.executeAsync(
      `const [path, args, done] = arguments;
       (async () => {
         const names = path.split('.');
         const owner = names.slice(0, -1).reduce((o, k) => o[k], window.__ovdTest);
         return owner[names.at(-1)](...args);
       })().then(
         (v) => done({ ok: true, value: v === undefined ? null : v }),
         (e) => done({ ok: false, error: e && e.message !== undefined ? e.message : String(e) }));`,
      [path, args],
    );
  }

  /**
   * Starts a host command from the page without waiting for its answer;
   * settled(id) later gives {ok, value} or {ok: false, error}.
   */
  async begin(cmd, args = {}) {
    return this.execute(
      `const [cmd, args] = arguments;
       const box = (window.__e2ePending ??= { next: 0, calls: {} });
       const id = box.next++;
       box.calls[id] = null;
       window.webkit.messageHandlers.ipc.postMessage({ cmd, args }).then(
         (v) => (box.calls[id] = { ok: true, value: JSON.parse(v) }),
         (e) => (box.calls[id] = { ok: false, error: e && e.message !== undefined ? e.message : String(e) }));
       return id;`,
      [cmd, args],
    );
  }

  /** The outcome of a call started with begin(), once it has settled. */
  settled(id, timeout = 15000) {
    return waitFor(() => this.execute('return window.__e2ePending.calls[arguments[0]]', [id]), {
      timeout,
      what: `call ${id} to settle`,
    });
  }

  /**
   * Listens to the named app events from the page (as the bridge does, one
   * handler id each); every delivery is kept, in order, for events().
   */
  async recordEvents(names) {
    await this.execute(`
      if (!window.__e2eEvents) {
        window.__e2eEvents = [];
        const original = window.__OVD__.onEvent;
        window.__OVD__.onEvent = (event, ids, payload) => {
          window.__e2eEvents.push({ event, ids, payload: JSON.parse(payload) });
          return original(event, ids, payload);
        };
      }`);
    let handler = 9000;
    for (const event of names) {
      const r = await this.invoke('plugin:event|listen', { event, handler: handler++ });
      if (!r.ok) throw new Error(`listen ${event}: ${r.error}`);
    }
  }

  /** The events recorded since recordEvents(), or since the last clearEvents(). */
  events() {
    return this.execute('return window.__e2eEvents');
  }

  clearEvents() {
    return this.execute('window.__e2eEvents.length = 0');
  }

  async find(testId) {
    const v = await this.cmd('POST', '/element', {
      using: 'css selector',
      value: `[data-testid="${testId}"]`,
    });
    return Object.values(v)[0];
  }

  /**
   * Waits for an element by its test id. Under load WebKitWebDriver now and
   * then drops a session at start-up while the program runs on with its first
   * view drawn; a session lost before the test did anything but wait is
   * started again, once, and said on standard error.
   */
  async waitForTestId(testId, timeout = 30000) {
    for (;;) {
      try {
        return await waitFor(() => this.find(testId), { timeout, what: `[data-testid="${testId}"]` });
      } catch (e) {
        if (!isLostSession(e) || !this.untouched || this.renewed) throw this.driver.explainLostSession(e);
        process.stderr.write(`${this.driver.explainLostSession(e).message}\nthe session was lost before the first view: starting the program again\n`);
        this.renewed = true;
        await this.driver.endPrograms();
        this.id = await this.driver.createSessionId();
      }
    }
  }

  text(element) {
    return this.cmd('GET', `/element/${element}/text`);
  }

  sendKeys(element, text) {
    return this.cmd('POST', `/element/${element}/value`, { text });
  }

  property(element, name) {
    return this.cmd('GET', `/element/${element}/property/${name}`);
  }

  handles() {
    return this.cmd('GET', '/window/handles');
  }

  /**
   * The current window's page as PNG bytes. WebKit takes the picture at the
   * page's next rendering update, which a page that is standing still never
   * has: a tiny animated element keeps the updates coming meanwhile.
   */
  async screenshot() {
    await this.execute(`
      const tick = document.createElement('div');
      tick.id = '__e2e-repaint';
      tick.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0.01;pointer-events:none;z-index:2147483647';
      document.body.append(tick);
      const step = () => { if (!tick.isConnected) return; tick.style.transform = 'translateX(' + (performance.now() % 2) + 'px)'; requestAnimationFrame(step); };
      requestAnimationFrame(step);`);
    try {
      return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64');
    } finally {
      await this.execute("document.getElementById('__e2e-repaint')?.remove()");
    }
  }

  switchTo(handle) {
    return this.cmd('POST', '/window', { handle });
  }

  navigate(url) {
    return this.cmd('POST', '/url', { url });
  }

  url() {
    return this.cmd('GET', '/url');
  }

  async close() {
    try {
      // A session whose program lost its main window may never answer.
      await this.driver.request('DELETE', `/session/${this.id}`, undefined, 5000);
    } catch {
      // the program may have ended already
    }
  }
}

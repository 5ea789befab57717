// The client of the OrvaCo stand-in (build/test/orvaco-standin), shared by
// the end-to-end tests (node --test) and the page's Vitest tests that start
// the host harness with the stand-in's env(). Node only, no packages.
//
// The stand-in plays the account server, the proxy and the providers over
// HTTPS on 127.0.0.1 (a throwaway CA); this client drives it through its
// plain-HTTP control port:
//   script(endpoint, answers)  queue answers for "METHOD role /path"
//   requests(filter)           the request log
//   reset()                    queues, log and account back to their start
//   state() / seed(patch)      the account: claims, profile, keys, tokens…
//   usage() / seedUsage(patch) the usage history, plan, employees, formulas
//   issueTokens(options)       a token set, as the token endpoint gives it
//   proxyTurns(behaviour)      the proxy computes its turns (null: off)
//   loseAccountServer(answer)  profile, proxy key and catalogue answer 404 (or are cut)
//   signIn(page, options)      a signed-in page without the browser
// Roles: "account", "proxy", "openai", "anthropic", "mistral", "google", or
// a public test name itself; "*" in a script's endpoint means any role. The
// answer members, the default handlers and the control API in full are
// described at the top of tests/standin/main.cpp; the types in standin.d.mts.
import { spawn } from 'node:child_process';
import { appendFileSync, existsSync, readFileSync } from 'node:fs';
import { request } from 'node:http';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');

/** The stand-in program: $OVD_STANDIN, else the test build's. */
export const standinPath = process.env.OVD_STANDIN ?? join(root, 'build/test/orvaco-standin');

/** The fake browser for OVD_TEST_BROWSER_LAUNCHER (see fake-browser.mjs). */
export const fakeBrowserPath = join(here, 'fake-browser.mjs');

/**
 * The environment that makes the program (or the harness) use the fake
 * browser, which records every address it is given in logFile (one JSON line
 * each) and, unless follow is false, walks a sign-in to the loopback callback.
 */
export function fakeBrowserEnv(logFile, { follow = true } = {}) {
  return {
    OVD_TEST_BROWSER_LAUNCHER: fakeBrowserPath,
    OVD_FAKE_BROWSER_LOG: logFile,
    OVD_FAKE_BROWSER_FOLLOW: follow ? '1' : '0',
  };
}

/**
 * What the fake browser wrote: `opened`, every address in order, and
 * `followed`, the outcome of each sign-in it walked.
 */
export function readBrowserLog(logFile) {
  if (!existsSync(logFile)) return { opened: [], followed: [] };
  const lines = readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  return {
    opened: lines.filter((l) => 'opened' in l).map((l) => l.opened),
    followed: lines.filter((l) => 'followed' in l),
  };
}

/** Appends one line to the fake browser's log (its own writer). */
export function appendBrowserLog(logFile, entry) {
  appendFileSync(logFile, `${JSON.stringify(entry)}\n`);
}

function matches(entry, filter) {
  if (filter === undefined) return true;
  if (typeof filter === 'function') return filter(entry);
  if (typeof filter === 'string') return entry.endpoint === filter;
  return Object.entries(filter).every(([k, v]) => entry[k] === v);
}

function parseBody(body) {
  try {
    return JSON.parse(body);
  } catch {
    return undefined;
  }
}

/** What a program signed in against a lost account server no longer gets. */
export const LOST_ACCOUNT_ENDPOINTS = ['GET account /api/me', 'GET account /api/account/orva-key', 'GET account /api/catalog/v1/bootstrap'];

export class Standin {
  /** Starts a stand-in on free ports; it ends with stop() or with this process. */
  static async start({ port, controlPort } = {}) {
    const args = ['--exit-with-stdin'];
    if (port) args.push('--port', String(port));
    if (controlPort) args.push('--control-port', String(controlPort));
    const proc = spawn(standinPath, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    const line = await new Promise((res, rej) => {
      const lines = createInterface({ input: proc.stdout });
      lines.once('line', (l) => {
        lines.close();
        res(l);
      });
      proc.once('error', (e) => rej(new Error(`cannot start ${standinPath}: ${e.message}`)));
      proc.once('exit', (code) => rej(new Error(`orvaco-standin ended (${code}) before it was ready`)));
    });
    const started = JSON.parse(line);
    return new Standin(proc, started.port, started.control_port, started.ca_file);
  }

  constructor(proc, port, controlPort, caFile) {
    this.proc = proc;
    this.port = port;
    this.controlPort = controlPort;
    this.caFile = caFile;
    this.ca = readFileSync(caFile);
  }

  /**
   * The program's environment: every allowed host, and the extra public
   * names given, connect to the stand-in; its throwaway CA is trusted.
   */
  env(publicNames = []) {
    const entries = [`allowed:${this.port}`, ...publicNames.map((n) => `${n}::127.0.0.1:${this.port}`)];
    return { OVD_TEST_RESOLVE: entries.join(','), OVD_TEST_CA_FILE: this.caFile };
  }

  /** One control call; the JSON answer, or an Error with the stand-in's text. */
  control(method, path, body) {
    const text = body === undefined ? undefined : JSON.stringify(body);
    return new Promise((res, rej) => {
      const req = request(
        {
          host: '127.0.0.1',
          port: this.controlPort,
          agent: false,
          method,
          path,
          headers: text === undefined ? {} : { 'content-type': 'application/json', 'content-length': Buffer.byteLength(text) },
        },
        (r) => {
          let answer = '';
          r.setEncoding('utf8');
          r.on('data', (d) => (answer += d));
          r.on('end', () => {
            const parsed = parseBody(answer);
            if (r.statusCode === 200) res(parsed);
            else rej(new Error(`stand-in ${method} ${path}: ${parsed?.error ?? answer}`));
          });
        },
      );
      req.on('error', rej);
      req.end(text);
    });
  }

  /**
   * Queues answers for an endpoint, "METHOD role /path" (one answer or a
   * list); with replace, they take the place of what is queued.
   */
  async script(endpoint, answers, { replace = false } = {}) {
    await this.control('POST', '/scripts', { endpoint, answers: Array.isArray(answers) ? answers : [answers], replace });
  }

  /** What is still queued, by endpoint, each answer with its "plays_left". */
  scripts() {
    return this.control('GET', '/scripts');
  }

  async clearScripts() {
    await this.control('DELETE', '/scripts');
  }

  /**
   * The request log, oldest first, each entry with `json` (the parsed body,
   * or undefined). filter: an endpoint text, an object of entry members
   * that must be equal, or a predicate.
   */
  async requests(filter) {
    const log = await this.control('GET', '/requests');
    return log.map((e) => ({ ...e, json: parseBody(e.body) })).filter((e) => matches(e, filter));
  }

  /** Polls the log until an entry matches; that entry. */
  async waitForRequest(filter, { timeout = 10000, interval = 50 } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const found = (await this.requests(filter))[0];
      if (found) return found;
      if (Date.now() > end) throw new Error(`no request matching ${typeof filter === 'function' ? 'the predicate' : JSON.stringify(filter)} within ${timeout} ms`);
      await new Promise((r) => setTimeout(r, interval));
    }
  }

  async clearRequests() {
    await this.control('DELETE', '/requests');
  }

  /** Queues, log and account back to their start; held answers are cut. */
  async reset() {
    await this.control('POST', '/reset');
  }

  /** The account as the stand-in holds it. */
  state() {
    return this.control('GET', '/state');
  }

  /** Seeds the account (claims and profile merge); the account afterwards. */
  seed(patch) {
    return this.control('POST', '/state', patch);
  }

  /** The usage record: history entries, plan, employees, key summary, formulas. */
  usage() {
    return this.control('GET', '/usage');
  }

  /** Seeds the usage record (the members given replace theirs); the record afterwards. */
  seedUsage(patch) {
    return this.control('POST', '/usage', patch);
  }

  /**
   * Makes the proxy answer non-streamed chat turns from the request (token,
   * billing and memory headers per turn, the bypass, a reply recalled from
   * the session's memory; tests/standin/proxy_turns.hpp), every session
   * forgotten; null turns it off. The behaviour and the sessions afterwards.
   */
  proxyTurns(behaviour = {}) {
    return behaviour === null ? this.control('DELETE', '/proxy') : this.control('POST', '/proxy', behaviour);
  }

  /**
   * The account server lost to a signed-in program: its profile, the proxy
   * key and the catalogue give `answer` to every request until a reset
   * ({status: 404} by default; {drop: true} cuts each connection unanswered,
   * as an unreachable server does). Sign-in, the token endpoint and the
   * health probe keep answering unless scripted too.
   */
  async loseAccountServer(answer = { status: 404 }) {
    for (const endpoint of LOST_ACCOUNT_ENDPOINTS) await this.script(endpoint, { ...answer, forever: true }, { replace: true });
  }

  /** A token set the account server accepts, with expires_at_ms. */
  issueTokens(options = {}) {
    return this.control('POST', '/tokens', options);
  }

  /**
   * Signs a page in without the browser: issues a token set (options as
   * issueTokens) and stores it as the sign-in client does, through
   * page.storeCredential (ID_TOKEN, AUTH_TOKEN, REFRESH_TOKEN when the set
   * has one and, unless orvaKey is false, ORVA_API_KEY with the account's
   * proxy key) and page.setItem ("ovd_auth_expires_at"). The token set.
   */
  async signIn(page, { orvaKey = true, ...options } = {}) {
    const set = await this.issueTokens(options);
    const entries = [
      ['ID_TOKEN', set.id_token],
      ['AUTH_TOKEN', set.access_token],
    ];
    if (set.refresh_token) entries.push(['REFRESH_TOKEN', set.refresh_token]);
    if (orvaKey) {
      const { orva_key: key } = await this.state();
      if (key) entries.push(['ORVA_API_KEY', key]);
    }
    for (const [key, value] of entries) await page.storeCredential(key, value);
    await page.setItem('ovd_auth_expires_at', String(set.expires_at_ms));
    return set;
  }

  async stop() {
    if (this.proc.exitCode !== null || this.proc.signalCode !== null) return;
    const ended = new Promise((res) => this.proc.once('exit', res));
    this.proc.kill('SIGTERM');
    await ended;
  }
}

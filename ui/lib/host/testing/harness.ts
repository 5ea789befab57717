// The page's test transport: the real host code (dispatcher and plug-ins,
// without GTK) in the headless harness executable, spoken to over JSON lines.
//
// Tests use it through the same bridge as the page (`setTransport`), so a
// module under test calls `invoke`, `listen` or `Database` exactly as it does
// in the program. Node only.
import { spawn, spawnSync, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll } from 'vitest';
import { buildConfig } from '../../../buildConfig';
import { argsJson, deliverEvent, setTransport, type Transport } from '../channel';

const uiRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

/** The harness executable: $OVD_HARNESS, else the test build's, relative to ui/. */
export function harnessPath(): string {
  return process.env.OVD_HARNESS ? resolve(uiRoot, process.env.OVD_HARNESS) : resolve(uiRoot, '../build/test/ovd-harness');
}

/** The names of the host's command table, in table order. */
export function hostCommandNames(): string[] {
  const r = spawnSync(harnessPath(), ['--list-commands'], { encoding: 'utf8' });
  if (r.error) throw new Error(`${missingHint()}: ${r.error.message}`);
  if (r.status !== 0) throw new Error(`ovd-harness --list-commands failed: ${r.stderr}`);
  return JSON.parse(r.stdout) as string[];
}

/**
 * The host's configuration folder under an XDG_CONFIG_HOME: where
 * "sqlite:ovd.db" lives. A fixture database copied there before the harness
 * starts is the one it preloads.
 */
export function appConfigDir(configHome: string): string {
  return join(configHome, buildConfig.OVD_IDENTIFIER);
}

function missingHint(): string {
  return `cannot run the host harness ${harnessPath()} (build the test build, or set OVD_HARNESS)`;
}

interface Pending {
  resolve(valueJson: string): void;
  reject(text: string): void;
}

interface AnswerLine {
  id: number;
  ok: boolean;
  value?: unknown;
  error?: string;
}

interface EventLine {
  event: string;
  ids: number[];
  payload: string;
  window: string;
}

// Success answers are written as {"id":N,"ok":true,"value":<json>}: the value
// text is taken as it is, without a parse and a second serialisation.
const okPrefix = /^\{"id":(\d+),"ok":true,"value":/;

export interface HarnessOptions {
  /** XDG_CONFIG_HOME of the host: the database lives in <configHome>/<identifier>/ovd.db. */
  configHome: string;
  /**
   * Further environment of the harness process, over this process's own: the
   * test build's hooks, such as OVD_TEST_RESOLVE, OVD_TEST_CA_FILE,
   * OVD_TEST_BROWSER_LAUNCHER or OVD_TEST_DIALOG_ANSWERS.
   */
  env?: Record<string, string>;
  /** Runs the harness as this user (the caller must be allowed to switch: root), so file permissions bind it. */
  user?: { uid: number; gid: number };
}

export class HostHarness implements Transport {
  private readonly pending = new Map<number, Pending>();
  private nextId = 1;
  private stderr = '';
  private exited: Promise<number | null>;
  private exitText: string | null = null;

  private constructor(private readonly child: ChildProcessWithoutNullStreams) {
    // A write after the process died is reported through the exit below.
    child.stdin.on('error', () => undefined);
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk: string) => {
      this.stderr += chunk;
    });
    createInterface({ input: child.stdout }).on('line', (line) => this.onLine(line));
    this.exited = new Promise((done) => {
      child.on('error', (e) => {
        this.fail(`${missingHint()}: ${e.message}`);
        done(null);
      });
      child.on('close', (code) => {
        this.fail(`ovd-harness exited (status ${code})${this.stderr ? `: ${this.stderr.trim()}` : ''}`);
        done(code);
      });
    });
  }

  /** Starts the harness; resolves once it answers, so a broken build fails here with its reason. */
  static async start(options: HarnessOptions): Promise<HostHarness> {
    // Each harness keeps its credentials in memory, so tests never share or
    // touch a real keyring.
    const child = spawn(harnessPath(), [], {
      env: { ...process.env, ...options.env, XDG_CONFIG_HOME: options.configHome, OVD_TEST_CREDENTIALS: 'memory' },
      stdio: ['pipe', 'pipe', 'pipe'],
      ...options.user,
    });
    const harness = new HostHarness(child);
    try {
      await harness.call('plugin:app|version', {});
    } catch (e) {
      await harness.stop();
      throw new Error(String(e));
    }
    return harness;
  }

  /** Transport for the page of the main window. */
  call(cmd: string, args: Record<string, unknown>): Promise<string> {
    return this.send('main', cmd, args);
  }

  /** A transport whose calls come from the window with this label (one view per label). */
  window(label: string): Transport {
    return { call: (cmd, args) => this.send(label, cmd, args) };
  }

  /** Ends the input; the harness finishes the calls still running and exits. */
  async stop(): Promise<void> {
    if (this.child.exitCode === null && !this.child.stdin.destroyed) this.child.stdin.end();
    await this.exited;
  }

  private send(window: string, cmd: string, args: Record<string, unknown>): Promise<string> {
    if (this.exitText !== null) return Promise.reject(this.exitText);
    const id = this.nextId++;
    return new Promise<string>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.child.stdin.write(`{"id":${id},"cmd":${JSON.stringify(cmd)},"args":${argsJson(args)},"window":${JSON.stringify(window)}}\n`);
    });
  }

  private onLine(line: string): void {
    const ok = okPrefix.exec(line);
    if (ok) {
      this.settle(Number(ok[1]), (p) => p.resolve(line.slice(ok[0].length, -1)));
      return;
    }
    const msg = JSON.parse(line) as AnswerLine | EventLine;
    if ('event' in msg) {
      deliverEvent(msg.event, msg.ids, msg.payload);
      return;
    }
    this.settle(msg.id, (p) => (msg.ok ? p.resolve(JSON.stringify(msg.value ?? null)) : p.reject(msg.error ?? '')));
  }

  private settle(id: number, fn: (p: Pending) => void): void {
    const p = this.pending.get(id);
    if (!p) return;
    this.pending.delete(id);
    fn(p);
  }

  private fail(text: string): void {
    this.exitText ??= text;
    for (const p of this.pending.values()) p.reject(text);
    this.pending.clear();
  }
}

export interface HarnessFixture {
  /** The running harness (available inside tests, after beforeAll). */
  readonly harness: HostHarness;
  /** This file's XDG_CONFIG_HOME. */
  readonly configHome: string;
}

export interface FixtureOptions {
  /** Runs before the harness starts, with the fresh configuration folder (e.g. to place a fixture database). */
  prepare?(configDir: string): void | Promise<void>;
}

/**
 * Vitest: call at the top of a test file. Starts one harness for the file
 * with a fresh XDG_CONFIG_HOME (so a fresh database), installs it as the
 * page's transport, and stops it and removes the folder afterwards.
 */
export function useHostHarness(options: FixtureOptions = {}): HarnessFixture {
  let harness: HostHarness | undefined;
  let configHome: string | undefined;
  beforeAll(async () => {
    configHome = mkdtempSync(join(tmpdir(), 'ovd-harness-'));
    if (options.prepare) {
      mkdirSync(appConfigDir(configHome), { recursive: true });
      await options.prepare(appConfigDir(configHome));
    }
    harness = await HostHarness.start({ configHome });
    setTransport(harness);
  });
  afterAll(async () => {
    setTransport(null);
    await harness?.stop();
    if (configHome) rmSync(configHome, { recursive: true, force: true });
  });
  return {
    get harness() {
      if (!harness) throw new Error('the host harness is not running (use it inside a test)');
      return harness;
    },
    get configHome() {
      if (!configHome) throw new Error('the host harness is not running (use it inside a test)');
      return configHome;
    },
  };
}

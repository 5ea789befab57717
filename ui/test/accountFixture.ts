// Vitest: the OrvaCo stand-in for a test file (or a describe block) and, for
// each test, a fresh harness on it with empty web storage and the console
// captured. After each test no console line may hold a token the stand-in
// issued or the account's proxy key (nor the extra secrets given); held
// answers are cut before the harness stops, so it never waits on them.
// Each test starts a harness process and talks to the stand-in (some also
// to a fake browser), so the file's tests get more than the default 5 s: on
// a loaded machine, or CI's two cores, the first test of a file also pays for
// transforming the page's modules.
import { setTimeout as realSleep } from 'node:timers/promises';
import { afterAll, afterEach, beforeAll, beforeEach, expect, vi } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { captureConsole, linesHolding, type ConsoleLine } from './consoleLines';
import { installMemoryStorage, type MemoryStorage } from './memoryStorage';
import { startTestHost, type TestHost } from './testHost';

export interface AccountFixture {
  readonly standin: Standin;
  /** This test's harness, its calls reaching the stand-in for every allowed host. */
  readonly host: TestHost;
  readonly storage: MemoryStorage;
  /** This test's console. */
  readonly lines: ConsoleLine[];
}

export interface AccountFixtureOptions {
  /** More environment for each test's harness (a fake browser's, say). */
  env?: () => Record<string, string>;
  /** Further texts no console line may hold. */
  secrets?: readonly string[];
}

/** Per test and per hook of a file that uses the fixture. */
const ACCOUNT_TEST_TIMEOUT_MS = 30_000;

export function useAccountStandin(options: AccountFixtureOptions = {}): AccountFixture {
  vi.setConfig({ testTimeout: ACCOUNT_TEST_TIMEOUT_MS, hookTimeout: ACCOUNT_TEST_TIMEOUT_MS });
  let standin: Standin | undefined;
  let host: TestHost | undefined;
  let storage: MemoryStorage | undefined;
  let lines: ConsoleLine[] = [];

  beforeAll(async () => {
    standin = await Standin.start();
  });
  afterAll(async () => {
    await standin?.stop();
  });
  beforeEach(async () => {
    await standin!.reset();
    host = await startTestHost({ env: { ...standin!.env(), ...options.env?.() } });
    storage = installMemoryStorage();
    lines = captureConsole();
  });
  afterEach(async () => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    const account = await standin!.state();
    vi.restoreAllMocks();
    const secrets = [
      ...account.access_tokens.map((t) => t.token),
      ...account.refresh_tokens.map((t) => t.token),
      account.orva_key,
      ...(options.secrets ?? []),
    ];
    expect(linesHolding(lines, secrets), 'no console line holds a token or a key').toEqual([]);
    await standin!.reset();
    await host?.stop();
  });

  const running = <T>(value: T | undefined): T => {
    if (value === undefined) throw new Error('the account fixture is not running (use it inside a test)');
    return value;
  };
  return {
    get standin() {
      return running(standin);
    },
    get host() {
      return running(host);
    },
    get storage() {
      return running(storage);
    },
    get lines() {
      return lines;
    },
  };
}

/** How long `untilInRealTime` waits at most: well inside a test's time. */
const REAL_WAIT_LIMIT_MS = 20_000;

/**
 * Waits in real time, never moving a fake clock (vi.waitFor would), until
 * the check holds (as the harness, the stand-in or a fake browser get
 * there), or 20 s have passed; whether it holds. The caller's own
 * expectation then says what was missing.
 */
export async function untilInRealTime(check: () => boolean | Promise<boolean>): Promise<boolean> {
  const end = performance.now() + REAL_WAIT_LIMIT_MS;
  for (;;) {
    if (await check()) return true;
    if (performance.now() >= end) return false;
    await realSleep(20);
  }
}

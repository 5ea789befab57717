// Vitest: the OrvaCo stand-in for a test file (or a describe block) and, for
// each test, a fresh harness on it with empty web storage and the console
// captured. After each test no console line may hold a token the stand-in
// issued or the account's proxy key (nor the extra secrets given); held
// answers are cut before the harness stops, so it never waits on them.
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

export function useAccountStandin(options: AccountFixtureOptions = {}): AccountFixture {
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

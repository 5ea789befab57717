// A page for the tests of views that show account figures: the real host
// (the headless harness) pointed at the OrvaCo stand-in, the settings store
// bound to its services, and before each test a reset stand-in, a fresh
// sign-in (tokens stored as the sign-in client stores them), the settings
// at their defaults and no preset dialog answers. One per test file.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { storeCredential } from '../lib/credentials';
import { setTransport } from '../lib/host/channel';
import { HostHarness } from '../lib/host/testing/harness';
import { connectSettingsServices, settingsDefaults, useSettingsStore, type SettingsData } from '../store/settingsStore';
import { DialogPresets } from './dialogPresets';

/** Long enough for tests that set the page's clock ahead. */
const TOKEN_LIFETIME_S = 10 * 365 * 86_400;

const VIEW_TEST_TIMEOUT_MS = 20_000;

export interface AccountViewHost {
  readonly standin: Standin;
  readonly harness: HostHarness;
  /** The harness's preset dialog answers. */
  readonly dialogs: DialogPresets;
  /** The settings every test starts from (over the store's defaults). */
  settings: Partial<SettingsData>;
}

/** Vitest: call at the top of a test file. */
export function useAccountViewHost(settings: Partial<SettingsData> = {}): AccountViewHost {
  // A view's first load asks the host several times and draws its charts;
  // on a loaded two-core machine that takes longer than Vitest's 5 s.
  vi.setConfig({ testTimeout: VIEW_TEST_TIMEOUT_MS });
  let standin: Standin | undefined;
  let harness: HostHarness | undefined;
  let dialogs: DialogPresets | undefined;
  let configHome = '';
  const host: AccountViewHost = {
    get standin() {
      if (!standin) throw new Error('the stand-in is not running (use it inside a test)');
      return standin;
    },
    get harness() {
      if (!harness) throw new Error('the host harness is not running (use it inside a test)');
      return harness;
    },
    get dialogs() {
      if (!dialogs) throw new Error('the host harness is not running (use it inside a test)');
      return dialogs;
    },
    settings,
  };

  beforeAll(async () => {
    configHome = mkdtempSync(join(tmpdir(), 'ovd-view-'));
    standin = await Standin.start();
    dialogs = new DialogPresets(join(configHome, 'dialog-answers.json'));
    harness = await HostHarness.start({ configHome, env: { ...standin.env(), ...dialogs.env } });
    setTransport(harness);
    connectSettingsServices();
  }, 30_000);

  beforeEach(async () => {
    await host.standin.reset();
    host.dialogs.answer({});
    await host.standin.signIn(
      { storeCredential: (key, value) => storeCredential(key, value), setItem: (key, value) => localStorage.setItem(key, value) },
      { expires_in: TOKEN_LIFETIME_S },
    );
    useSettingsStore.setState({ ...settingsDefaults(), isConnectedToOrvaco: true, userName: 'Ada Lovelace', ...host.settings });
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  afterAll(async () => {
    setTransport(null);
    await harness?.stop();
    await standin?.stop();
    if (configHome) rmSync(configHome, { recursive: true, force: true });
  });

  return host;
}

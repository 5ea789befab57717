// The catalogue's views as the user meets them, on the real host (the
// harness) and the OrvaCo stand-in: one harness and one stand-in per file,
// signed in afresh before each test, with the preset dialog answers and the
// fake browser's log of the addresses the views open.
import '@testing-library/jest-dom/vitest';
import { cleanup, render, type RenderResult } from '@testing-library/react';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { ReactElement } from 'react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { fakeBrowserEnv, readBrowserLog, Standin } from '../../tests/e2e/lib/standin.mjs';
import { invalidateAllowedModels } from '../lib/allowedModels';
import { persistTokens } from '../lib/authService';
import { invalidateBillingSettings } from '../lib/billingSettings';
import { refresh } from '../lib/catalogClient';
import { setTransport } from '../lib/host/channel';
import { invalidateAllowedModelsRich } from '../lib/providersApi';
import { useModelStore } from '../store/modelStore';
import { connectSettingsServices, settingsDefaults, useSettingsStore, type SettingsData } from '../store/settingsStore';
import { startTestHost, type TestHost } from './testHost';

export interface CatalogueViewHost {
  readonly standin: Standin;
  readonly host: TestHost;
  /** The answers the next dialogs give, in the preset file's shape ({"confirm": [true, false]}). */
  presetDialogs(answers: Record<string, unknown[]>): void;
  /** The dialog calls made so far. */
  dialogCalls(): { cmd: string; args: Record<string, unknown> }[];
  /** Every address the views opened in the browser, in order. */
  opened(): string[];
}

/**
 * Call at the top of a view test file. Before each test: the stand-in reset,
 * a fresh sign-in stored, the settings store at its defaults with `settings`
 * over them, the model store empty and every catalogue cache dropped.
 */
export function useCatalogueViews(settings: Partial<SettingsData> = {}): CatalogueViewHost {
  let standin: Standin | undefined;
  let host: TestHost | undefined;
  let dir = '';
  const dialogFile = () => join(dir, 'dialogs.json');
  const browserLog = () => join(dir, 'browser.log');

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'ovd-catalogue-views-'));
    standin = await Standin.start();
    host = await startTestHost({
      env: { ...standin.env(), ...fakeBrowserEnv(browserLog(), { follow: false }), OVD_TEST_DIALOG_ANSWERS: dialogFile() },
    });
    setTransport(host);
    connectSettingsServices();
  });
  afterAll(async () => {
    setTransport(null);
    await standin?.reset();
    await host?.stop();
    await standin?.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  beforeEach(async () => {
    await standin!.reset();
    writeFileSync(dialogFile(), '{}');
    rmSync(browserLog(), { force: true });
    useSettingsStore.setState({ ...settingsDefaults(), isConnectedToOrvaco: true, creditBalance: 10, ...settings });
    useModelStore.setState({ models: [], preferences: [], isLoaded: false, lastFetched: null });
    invalidateAllowedModels();
    invalidateAllowedModelsRich();
    invalidateBillingSettings();
    await persistTokens(await standin!.issueTokens());
    await refresh();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  return {
    get standin() {
      return standin!;
    },
    get host() {
      return host!;
    },
    presetDialogs(answers) {
      writeFileSync(dialogFile(), JSON.stringify(answers));
    },
    dialogCalls() {
      return (JSON.parse(readFileSync(dialogFile(), 'utf8')) as { calls?: [] }).calls ?? [];
    },
    opened() {
      return readBrowserLog(browserLog()).opened;
    },
  };
}

export interface ViewResult extends RenderResult {
  /** The router's current path and query. */
  location(): string;
}

/** Renders inside a router at the address; `location()` tells where it ended. */
export function renderAt(path: string, ui: ReactElement): ViewResult {
  const where = { current: path };
  function Probe() {
    const l = useLocation();
    where.current = l.pathname + l.search;
    return null;
  }
  const result = render(
    <MemoryRouter initialEntries={[path]}>
      {ui}
      <Probe />
    </MemoryRouter>,
  );
  return { ...result, location: () => where.current };
}

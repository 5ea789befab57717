// A fresh page with the account services and the catalogue's services and
// model store loaded, signed in to the OrvaCo stand-in when asked, for tests
// against the harness and the stand-in (tests/e2e/lib/standin.mjs).
import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import type { Transport } from '../lib/host/channel';
import { accountPage } from './accountPage';
import { captureConsole, type ConsoleLine } from './consoleLines';
import { installMemoryStorage } from './memoryStorage';
import { startTestHost, type TestHost } from './testHost';

export async function cataloguePage(transport: Transport) {
  const page = await accountPage(transport);
  const [catalog, poller, allowed, rich, prefs, models, billing, checkout, rates, keys] = await Promise.all([
    import('../lib/catalogClient'),
    import('../lib/catalogVersionPoller'),
    import('../lib/allowedModels'),
    import('../lib/providersApi'),
    import('../lib/modelPreferences'),
    import('../store/modelStore'),
    import('../lib/billingSettings'),
    import('../lib/checkout'),
    import('../lib/exchangeRates'),
    import('../lib/providerKeys'),
  ]);
  return { ...page, catalog, poller, allowed, rich, prefs, models, billing, checkout, rates, keys };
}

export type CataloguePage = Awaited<ReturnType<typeof cataloguePage>>;

/** A page signed in as the sign-in client leaves it (tokens stored, connected). */
export async function signedInCataloguePage(transport: Transport, standin: Standin): Promise<CataloguePage> {
  const page = await cataloguePage(transport);
  await page.auth.persistTokens(await standin.issueTokens());
  page.store.setState({ isConnectedToOrvaco: true });
  return page;
}

/** Fakes only the page's timers and clock, from now; the harness and the stand-in run in real time. */
export function useFakeClock(): void {
  vi.useFakeTimers({ now: Date.now(), toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
}

export interface CatalogueServices {
  readonly standin: Standin;
  readonly host: TestHost;
  /** This test's fresh page, signed in. */
  readonly page: CataloguePage;
  /** This test's console lines (captured silently). */
  readonly lines: ConsoleLine[];
  /** The texts of this test's warnings. */
  warnings(): string[];
}

/**
 * Call at the top of a service test file: one stand-in for the file; before
 * each test the stand-in reset, a fresh harness and web storage, and a fresh
 * signed-in page; afterwards real timers and mocks back, the harness stopped.
 */
export function useCatalogueServices(): CatalogueServices {
  let standin: Standin | undefined;
  let host: TestHost | undefined;
  let page: CataloguePage | undefined;
  let lines: ConsoleLine[] = [];
  beforeAll(async () => {
    standin = await Standin.start();
  });
  afterAll(async () => {
    await standin?.stop();
  });
  beforeEach(async () => {
    await standin!.reset();
    host = await startTestHost({ env: standin!.env() });
    installMemoryStorage();
    page = await signedInCataloguePage(host, standin!);
    lines = captureConsole();
  });
  afterEach(async () => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    // Cuts a held answer first, so the harness is not left waiting for it.
    await standin!.reset();
    await host!.stop();
  });
  return {
    get standin() {
      return standin!;
    },
    get host() {
      return host!;
    },
    get page() {
      return page!;
    },
    get lines() {
      return lines;
    },
    warnings: () => lines.filter((l) => l.level === 'warn').map((l) => l.text),
  };
}

// @vitest-environment happy-dom
// The catalogue version poll against the harness and the stand-in: the first
// version is only remembered, a change reloads the model lists once (after
// dropping both entitlement caches), the interval skips a hidden window,
// focus checks, one check at a time, and never a token.
import { setTimeout as realSleep } from 'node:timers/promises';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { FAKE_CLOCK, signedInCataloguePage, type CataloguePage } from '../test/cataloguePage';
import { captureConsole, type ConsoleLine } from '../test/consoleLines';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';
import { CATALOG_POLL_INTERVAL_MS } from './catalogVersionPoller';

const VERSION = 'GET account /api/catalog/v1/version';

let standin: Standin;
let host: TestHost;
let page: CataloguePage;
let lines: ConsoleLine[];

beforeAll(async () => {
  standin = await Standin.start();
});
afterAll(async () => {
  await standin?.stop();
});
beforeEach(async () => {
  await standin.reset();
  host = await startTestHost({ env: standin.env() });
  installMemoryStorage();
  page = await signedInCataloguePage(host, standin);
  lines = captureConsole();
  setVisibility('visible');
});
afterEach(async () => {
  page.poller.stopCatalogVersionPolling();
  vi.useRealTimers();
  vi.restoreAllMocks();
  await standin.reset();
  await host.stop();
});

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
}

const versionChecks = async () => (await standin.requests(VERSION)).length;

/** Waits in real time until the stand-in has seen n version checks and the check has settled. */
async function untilChecks(n: number): Promise<void> {
  for (let i = 0; i < 200 && (await versionChecks()) < n; i++) await realSleep(20);
  await realSleep(50);
}

describe('checkCatalogVersion', () => {
  it('remembers the first version, ignores an equal one and reloads once on a change', async () => {
    const reload = vi.fn(async () => undefined);
    page.poller.startCatalogVersionPolling(reload);
    await untilChecks(1);
    await page.poller.checkCatalogVersion();
    expect(reload).not.toHaveBeenCalled();
    await standin.seed({ catalogue: { version: '2' } });
    await page.poller.checkCatalogVersion();
    await page.poller.checkCatalogVersion();
    expect(reload).toHaveBeenCalledTimes(1);
    const checks = await standin.requests(VERSION);
    expect(checks.every((c) => !('authorization' in c.headers) && c.headers.accept === 'application/json')).toBe(true);
  });

  it('reloads the model store after dropping both entitlement caches: allowed models, then the catalogue', async () => {
    const { allowed, rich, models } = page;
    await allowed.fetchAllowedModels();
    await rich.fetchAllowedModelsRich();
    page.poller.startCatalogVersionPolling(models.reloadModelsForAccountChange);
    await untilChecks(1);
    await standin.clearRequests();
    await standin.seed({ catalogue: { version: '7' } });
    await page.poller.checkCatalogVersion();
    const order = (await standin.requests()).map((r) => r.path);
    expect(order).toEqual(['/api/catalog/v1/version', '/api/me/allowed-models', '/api/catalog/v1/bootstrap']);
    expect(models.useModelStore.getState().models.length).toBeGreaterThan(0);
    // The rich cache was dropped too: the next providers page asks afresh.
    await rich.fetchAllowedModelsRich();
    expect(await standin.requests('GET account /api/me/allowed-models')).toHaveLength(2);
  });

  it('logs a failed reload and goes on', async () => {
    page.poller.startCatalogVersionPolling(async () => {
      throw new Error('store gone');
    });
    await untilChecks(1);
    await standin.seed({ catalogue: { version: '3' } });
    await page.poller.checkCatalogVersion();
    expect(lines.map((l) => l.text)).toContain('[catalogVersionPoller] reload failed: store gone');
  });

  it('runs one check at a time', async () => {
    await standin.script(VERSION, { delay_ms: 300, pass: true });
    await Promise.all([page.poller.checkCatalogVersion(), page.poller.checkCatalogVersion()]);
    expect(await versionChecks()).toBe(1);
  });

  it.each([
    ['a 500', { status: 500 }],
    ['no version', { json: { version: '' } }],
    ['not JSON', { body: 'v2' }],
    ['a dropped connection', { drop: true }],
  ])('says nothing and changes nothing on %s', async (_, answer) => {
    const reload = vi.fn(async () => undefined);
    page.poller.startCatalogVersionPolling(reload);
    await untilChecks(1);
    await standin.script(VERSION, answer);
    await page.poller.checkCatalogVersion();
    await page.poller.checkCatalogVersion();
    expect(reload).not.toHaveBeenCalled();
    expect(lines.filter((l) => l.level === 'warn' || l.level === 'error')).toEqual([]);
  });
});

describe('the poll', () => {
  it('checks every 30 seconds while visible, not while hidden, and at every focus', async () => {
    vi.useFakeTimers({ now: Date.now(), ...FAKE_CLOCK });
    const reload = vi.fn(async () => undefined);
    page.poller.startCatalogVersionPolling(reload);
    page.poller.startCatalogVersionPolling(reload);
    await untilChecks(1);
    expect(await versionChecks()).toBe(1);

    await vi.advanceTimersByTimeAsync(CATALOG_POLL_INTERVAL_MS);
    await untilChecks(2);
    expect(await versionChecks()).toBe(2);

    setVisibility('hidden');
    await vi.advanceTimersByTimeAsync(3 * CATALOG_POLL_INTERVAL_MS);
    await realSleep(100);
    expect(await versionChecks()).toBe(2);

    await standin.seed({ catalogue: { version: '9' } });
    window.dispatchEvent(new Event('focus'));
    await untilChecks(3);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('forgets the version when stopped, so the next start only remembers again', async () => {
    const reload = vi.fn(async () => undefined);
    page.poller.startCatalogVersionPolling(reload);
    await untilChecks(1);
    page.poller.stopCatalogVersionPolling();
    await standin.seed({ catalogue: { version: '5' } });
    page.poller.startCatalogVersionPolling(reload);
    await untilChecks(2);
    expect(reload).not.toHaveBeenCalled();
  });
});

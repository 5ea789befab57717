// @vitest-environment happy-dom
// The catalogue version poll against the harness and the stand-in: the first
// version is only remembered, a change reloads the model lists once (after
// dropping both entitlement caches), the interval skips a hidden window,
// focus checks, one check at a time, and never a token.
import { setTimeout as realSleep } from 'node:timers/promises';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Answer } from '../../tests/e2e/lib/standin.mjs';
import { useCatalogueServices, useFakeClock } from '../test/cataloguePage';
import { CATALOG_POLL_INTERVAL_MS } from './catalogVersionPoller';

const VERSION = 'GET account /api/catalog/v1/version';


const s = useCatalogueServices();
beforeEach(() => setVisibility('visible'));
afterEach(() => s.page.poller.stopCatalogVersionPolling());

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
}

const versionChecks = async () => (await s.standin.requests(VERSION)).length;

/** Waits in real time until the stand-in has seen n version checks and the check has settled. */
async function untilChecks(n: number): Promise<void> {
  for (let i = 0; i < 200 && (await versionChecks()) < n; i++) await realSleep(20);
  await realSleep(50);
}

describe('checkCatalogVersion', () => {
  it('remembers the first version, ignores an equal one and reloads once on a change', async () => {
    const reload = vi.fn(async () => undefined);
    s.page.poller.startCatalogVersionPolling(reload);
    await untilChecks(1);
    await s.page.poller.checkCatalogVersion();
    expect(reload).not.toHaveBeenCalled();
    await s.standin.seed({ catalogue: { version: '2' } });
    await s.page.poller.checkCatalogVersion();
    await s.page.poller.checkCatalogVersion();
    expect(reload).toHaveBeenCalledTimes(1);
    const checks = await s.standin.requests(VERSION);
    expect(checks.every((c) => !('authorization' in c.headers) && c.headers.accept === 'application/json')).toBe(true);
  });

  it('reloads the model store after dropping both entitlement caches: allowed models, then the catalogue', async () => {
    const { allowed, rich, models } = s.page;
    await allowed.fetchAllowedModels();
    await rich.fetchAllowedModelsRich();
    s.page.poller.startCatalogVersionPolling(models.reloadModelsForAccountChange);
    await untilChecks(1);
    await s.standin.clearRequests();
    await s.standin.seed({ catalogue: { version: '7' } });
    await s.page.poller.checkCatalogVersion();
    const order = (await s.standin.requests()).map((r) => r.path);
    expect(order).toEqual(['/api/catalog/v1/version', '/api/me/allowed-models', '/api/catalog/v1/bootstrap']);
    expect(models.useModelStore.getState().models.length).toBeGreaterThan(0);
    // The rich cache was dropped too: the next providers page asks afresh.
    await rich.fetchAllowedModelsRich();
    expect(await s.standin.requests('GET account /api/me/allowed-models')).toHaveLength(2);
  });

  it('logs a failed reload and goes on', async () => {
    s.page.poller.startCatalogVersionPolling(async () => {
      throw new Error('store gone');
    });
    await untilChecks(1);
    await s.standin.seed({ catalogue: { version: '3' } });
    await s.page.poller.checkCatalogVersion();
    expect(s.lines.map((l) => l.text)).toContain('[catalogVersionPoller] reload failed: store gone');
  });

  it('runs one check at a time', async () => {
    await s.standin.script(VERSION, { delay_ms: 300, pass: true });
    await Promise.all([s.page.poller.checkCatalogVersion(), s.page.poller.checkCatalogVersion()]);
    expect(await versionChecks()).toBe(1);
  });

  it.each<[string, Answer]>([
    ['a 500', { status: 500 }],
    ['no version', { json: { version: '' } }],
    ['not JSON', { body: 'v2' }],
    ['a dropped connection', { drop: true }],
  ])('says nothing and changes nothing on %s', async (_, answer) => {
    const reload = vi.fn(async () => undefined);
    s.page.poller.startCatalogVersionPolling(reload);
    await untilChecks(1);
    await s.standin.script(VERSION, answer);
    await s.page.poller.checkCatalogVersion();
    await s.page.poller.checkCatalogVersion();
    expect(reload).not.toHaveBeenCalled();
    expect(s.lines.filter((l) => l.level === 'warn' || l.level === 'error')).toEqual([]);
  });
});

describe('the poll', () => {
  it('checks every 30 seconds while visible, not while hidden, and at every focus', async () => {
    useFakeClock();
    const reload = vi.fn(async () => undefined);
    s.page.poller.startCatalogVersionPolling(reload);
    s.page.poller.startCatalogVersionPolling(reload);
    await untilChecks(1);
    expect(await versionChecks()).toBe(1);

    await vi.advanceTimersByTimeAsync(CATALOG_POLL_INTERVAL_MS);
    await untilChecks(2);
    expect(await versionChecks()).toBe(2);

    setVisibility('hidden');
    await vi.advanceTimersByTimeAsync(3 * CATALOG_POLL_INTERVAL_MS);
    await realSleep(100);
    expect(await versionChecks()).toBe(2);

    await s.standin.seed({ catalogue: { version: '9' } });
    window.dispatchEvent(new Event('focus'));
    await untilChecks(3);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('forgets the version when stopped, so the next start only remembers again', async () => {
    const reload = vi.fn(async () => undefined);
    s.page.poller.startCatalogVersionPolling(reload);
    await untilChecks(1);
    s.page.poller.stopCatalogVersionPolling();
    await s.standin.seed({ catalogue: { version: '5' } });
    s.page.poller.startCatalogVersionPolling(reload);
    await untilChecks(2);
    expect(reload).not.toHaveBeenCalled();
  });
});

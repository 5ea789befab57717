// Asks the account server for the catalogue's version every 30 seconds while
// the window is visible and at every window focus; when the version changes,
// runs the reload its starter gave (the model store's: drop the entitlement
// caches, reload the allowed models, then the models). Services cannot
// import stores, so the reload comes from the caller.
import { getApiOrigin } from './accountServer';
import { invoke } from './host/commands';
import { isJsonObject, parseJsonOrUndefined } from './json';

export const CATALOG_POLL_INTERVAL_MS = 30_000;

let lastCatalogVersion: string | null = null;
let catalogPollTimer: ReturnType<typeof setInterval> | null = null;
let catalogCheckInFlight = false;
let catalogFocusListenerInstalled = false;
let reloadOnChange: (() => Promise<void>) | null = null;

/** The server's catalogue version, or null for any failure (no token is sent). */
async function fetchCatalogVersion(): Promise<string | null> {
  try {
    const reply = await invoke('http_request', {
      req: {
        url: `${getApiOrigin()}/api/catalog/v1/version`,
        method: 'GET',
        headers: { Accept: 'application/json' },
        body: null,
      },
    });
    if (reply.status !== 200) return null;
    const body = parseJsonOrUndefined(reply.body);
    const version = isJsonObject(body) ? body.version : undefined;
    return typeof version === 'string' && version ? version : null;
  } catch {
    return null;
  }
}

/**
 * One check, single-flight: the first version seen is only remembered; a
 * different one later is remembered and runs the reload once. Never throws.
 */
export async function checkCatalogVersion(): Promise<void> {
  if (catalogCheckInFlight) return;
  catalogCheckInFlight = true;
  try {
    const version = await fetchCatalogVersion();
    if (version === null || version === lastCatalogVersion) return;
    const first = lastCatalogVersion === null;
    lastCatalogVersion = version;
    if (first || !reloadOnChange) return;
    try {
      await reloadOnChange();
    } catch (e) {
      console.warn('[catalogVersionPoller] reload failed:', e);
    }
  } finally {
    catalogCheckInFlight = false;
  }
}

const documentHidden = (): boolean => globalThis.document?.visibilityState === 'hidden';

/**
 * Checks now, then every 30 seconds unless the document is hidden, and at
 * every window focus (that listener is added once per page and stays).
 * Called once at start-up; a second call while polling does nothing.
 */
export function startCatalogVersionPolling(reload: () => Promise<void>): void {
  if (catalogPollTimer !== null) return;
  reloadOnChange = reload;
  void checkCatalogVersion();
  catalogPollTimer = setInterval(() => {
    if (!documentHidden()) void checkCatalogVersion();
  }, CATALOG_POLL_INTERVAL_MS);
  if (!catalogFocusListenerInstalled && typeof globalThis.addEventListener === 'function') {
    catalogFocusListenerInstalled = true;
    globalThis.addEventListener('focus', () => void checkCatalogVersion());
  }
}

/** Stops the interval and forgets the version, so the next check only remembers again; the focus listener stays. */
export function stopCatalogVersionPolling(): void {
  if (catalogPollTimer !== null) clearInterval(catalogPollTimer);
  catalogPollTimer = null;
  lastCatalogVersion = null;
}

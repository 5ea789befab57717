// Whether the account server answers: the connectivity banner's probe of
// "/api/health", which never throws.
import { accountOrigin } from './accountServer';
import { invoke } from './host/commands';
import { withinTimeLimit } from './timeLimit';

export const HEALTH_PROBE_TIMEOUT_MS = 5_000;
export const HEALTH_PROBE_INTERVAL_MS = 30_000;

/** The health address of the account server behind a sign-in address (the default one when empty or unparsable). */
export function healthAddress(authUrl: string): string {
  return `${accountOrigin(authUrl)}/api/health`;
}

/**
 * Reachable when the host's request answers below 500 (from 200); when the
 * host's call itself fails, when the web view's own fetch answers 2xx or
 * 401. Anything else, and no answer within 5 s, is unreachable. A 503 is
 * offline: the server is there but not serving.
 */
export async function probeAccountServer(authUrl: string, timeoutMs = HEALTH_PROBE_TIMEOUT_MS): Promise<boolean> {
  const url = healthAddress(authUrl);
  const request = (async () => {
    try {
      const reply = await invoke('http_request', { req: { url, method: 'GET', headers: {}, body: null } });
      return reply.status >= 200 && reply.status < 500;
    } catch {
      try {
        const response = await fetch(url);
        return response.ok || response.status === 401;
      } catch {
        return false;
      }
    }
  })();
  return withinTimeLimit(request, timeoutMs, 'health probe timeout').catch(() => false);
}

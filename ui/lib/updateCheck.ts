// Whether a newer version of the program is published on the account
// server. Unauthenticated; every failure is "no answer" (null).
import { accountAddress } from './accountServer';
import { invoke } from './host/commands';
import { isJsonObject } from './json';

export const UPDATE_CHECK_INTERVAL_MS = 1_800_000;

export interface LatestVersion {
  version: string;
  /** Empty when absent. */
  publishedUtc: string;
  downloadUrl: string;
  releaseNotes?: string;
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The published version, or null: no answer, a status outside 200-299, or no version or download address. */
export async function fetchLatestVersion(): Promise<LatestVersion | null> {
  try {
    const reply = await invoke('http_request', {
      req: { url: accountAddress('/api/ovd/latest-version'), method: 'GET', headers: { Accept: 'application/json' }, body: null },
    });
    if (reply.status < 200 || reply.status > 299) return null;
    const body: unknown = JSON.parse(reply.body);
    if (!isJsonObject(body)) return null;
    const version = text(body.version);
    const downloadUrl = text(body.downloadUrl);
    if (!version || !downloadUrl) return null;
    const latest: LatestVersion = { version, publishedUtc: text(body.publishedUtc), downloadUrl };
    if (typeof body.releaseNotes === 'string') latest.releaseNotes = body.releaseNotes;
    return latest;
  } catch {
    return null;
  }
}

/** Each dotted part as the integer of its leading digits; null when a part has none. */
function versionParts(v: string): number[] | null {
  const parts: number[] = [];
  for (const part of v.split('.')) {
    const digits = /^\d+/.exec(part);
    if (!digits) return null;
    parts.push(Number.parseInt(digits[0], 10));
  }
  return parts;
}

/**
 * Whether `latest` is above `current`, part by part, a missing part
 * counting as 0. "0-beta" reads as 0; a part without leading digits makes
 * the answer false.
 */
export function isNewerVersion(current: string, latest: string): boolean {
  const a = versionParts(current);
  const b = versionParts(latest);
  if (!a || !b) return false;
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0;
    const y = b[i] ?? 0;
    if (y > x) return true;
    if (y < x) return false;
  }
  return false;
}

/** The first line of the notes that is not empty and not a heading, without a leading bullet; else empty. */
export function firstReleaseNoteLine(notes: string): string {
  for (const raw of notes.split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    return line.replace(/^[-*]\s*/, '');
  }
  return '';
}

// The synchronisation diagnosis of the profile's diagnostics: every account
// endpoint the page reads, called once with the current sign-in token, and a
// Markdown report of the answers for support to read, copy or save. Its texts
// are fixed Norwegian and English developer texts in every language. No
// character of the token and no whole key reaches a result or the report.
import { getAuthBaseUrl } from './accountServer';
import { getAccessToken } from './authService';
import { failureText, type ExportOutcome } from './exportFile';
import { invoke } from './host/commands';
import { save } from './host/dialog';
import { secretSafePreview, storedProxyKey } from './secretMask';

/** The paths probed, in this order, after the account server's origin. */
export const SYNC_DIAGNOSIS_ENDPOINTS: readonly string[] = [
  '/api/me',
  '/api/me/credits',
  '/api/me/billing-settings',
  '/api/me/customer-type',
  '/api/me/account-status',
  '/api/me/allowed-models?app=ovd',
  '/api/me/api-settings',
  '/api/me/theme',
  '/api/me/api-keys-summary',
  '/api/me/plan',
  '/api/me/employees',
  '/api/me/orva-key',
  '/api/me/autotopup',
  '/api/account/balance',
  '/api/account/preferences',
  '/api/account/orva-key?app=ovd',
  '/api/exchange-rates',
];

/** The body's characters a result keeps. */
export const SYNC_PREVIEW_LENGTH = 500;

export interface SyncProbeResult {
  url: string;
  method: 'GET';
  /** "Bearer …" when a token was sent, else "(none)". */
  authPrefix: string;
  /** 0 when no answer came. */
  status: number;
  bodyPreview: string;
  /** A 2xx status. */
  ok: boolean;
  /** Only when the request failed. */
  error?: string;
}

export interface SyncDiagnosisSummary {
  total: number;
  ok: number;
  unauthorized: number;
  notFound: number;
  /** 500 and above. */
  serverError: number;
  /** Status 0: no answer. */
  networkError: number;
}

export interface SyncDiagnosis {
  generatedAt: string;
  /** The origin probed, without a trailing "/". */
  base: string;
  hasToken: boolean;
  /** Characters of the access token; 0 without one. */
  tokenLength: number;
  results: SyncProbeResult[];
  summary: SyncDiagnosisSummary;
}

/** The fixed texts of the diagnosis's part of the profile page, the same in every language. */
export const SYNC_DIAGNOSIS_TEXTS = {
  run: 'Synk-diagnostikk',
  running: 'Prober…',
  hint: 'Probe alle VM1-endepunkter med nåværende Bearer-token.',
  copy: 'Kopier',
  saveMarkdown: 'Lagre som .md',
  failedPrefix: 'Diagnose feilet: ',
  tokenChip: (length: number) => `Token: ${length} tegn`,
  tokenMissingChip: 'Token: MANGLER',
  okChip: ' OK',
  unauthorizedChip: ' × 401',
  notFoundChip: ' × 404',
  serverErrorChip: ' × 5xx',
  networkErrorChip: ' × nett',
} as const;

/**
 * One GET of base + path through the host's `http_request`, with Accept
 * "application/json" and, given a token, its bearer header. The preview is
 * the body's first 500 characters with its secrets masked first. A failed
 * request is status 0 with the failure's text; this never rejects.
 */
export async function probeEndpoint(base: string, path: string, token: string): Promise<SyncProbeResult> {
  const url = base + path;
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const authPrefix = token ? 'Bearer …' : '(none)';
  try {
    const reply = await invoke('http_request', { req: { url, method: 'GET', headers, body: null } });
    return {
      url,
      method: 'GET',
      authPrefix,
      status: reply.status,
      bodyPreview: secretSafePreview(reply.body, SYNC_PREVIEW_LENGTH, { accessToken: token, proxyKey: storedProxyKey() }),
      ok: reply.status >= 200 && reply.status <= 299,
    };
  } catch (e) {
    return { url, method: 'GET', authPrefix, status: 0, bodyPreview: '', ok: false, error: failureText(e) };
  }
}

export function summarise(results: readonly SyncProbeResult[]): SyncDiagnosisSummary {
  const count = (rule: (status: number) => boolean) => results.filter((r) => rule(r.status)).length;
  return {
    total: results.length,
    ok: count((s) => s >= 200 && s <= 299),
    unauthorized: count((s) => s === 401),
    notFound: count((s) => s === 404),
    serverError: count((s) => s >= 500),
    networkError: count((s) => s === 0),
  };
}

/** Probes every endpoint of `SYNC_DIAGNOSIS_ENDPOINTS`, one after another, with the current token (none when signed out). */
export async function runSyncDiagnosis(): Promise<SyncDiagnosis> {
  const base = getAuthBaseUrl().replace(/\/$/, '');
  const token = (await getAccessToken()) ?? '';
  const results: SyncProbeResult[] = [];
  for (const path of SYNC_DIAGNOSIS_ENDPOINTS) results.push(await probeEndpoint(base, path, token));
  return {
    generatedAt: new Date().toISOString(),
    base,
    hasToken: token !== '',
    tokenLength: token.length,
    results,
    summary: summarise(results),
  };
}

/** The diagnosis as Markdown, lines joined by "\n". */
export function formatSyncDiagnosisReport(d: SyncDiagnosis): string {
  const s = d.summary;
  const lines = [
    '# Synk-diagnostikk — Orva Vendrel',
    '',
    `**Generert:** ${d.generatedAt}`,
    `**Base:** ${d.base}`,
    `**Token i keychain:** ${d.hasToken ? `ja (${d.tokenLength} tegn)` : 'NEI — login mangler'}`,
    '',
    '## Sammendrag',
    '',
    `- Totalt probet: ${s.total}`,
    `- 2xx OK: ${s.ok}`,
    `- 401 Unauthorized: ${s.unauthorized}`,
    `- 404 Not Found: ${s.notFound}`,
    `- 5xx Server error: ${s.serverError}`,
    `- 0 Network/transport error: ${s.networkError}`,
    '',
    '## Per-endpoint',
    '',
  ];
  for (const r of d.results) {
    lines.push(`### ${r.method} ${r.url}`, '', `- **Auth:** ${r.authPrefix}`);
    lines.push(`- **Status:** ${r.status}${r.error !== undefined ? ` (network error: ${r.error})` : ''}`);
    if (r.bodyPreview) lines.push('- **Body (≤500 tegn):**', '', '```', r.bodyPreview, '```');
    else if (r.error === undefined) lines.push('- **Body:** _(empty)_');
    lines.push('');
  }
  return lines.join('\n');
}

/** The save dialog's suggestion: "synk-diagnostikk-" and the UTC date and time, ending in ".md". */
export function syncReportFileName(now: Date = new Date()): string {
  return `synk-diagnostikk-${now.toISOString().slice(0, 19).replace(/:/g, '-')}.md`;
}

/**
 * Asks for a path (one filter, Markdown) and writes the report there with
 * `write_text_file`. A cancelled dialog writes nothing; a failure of the
 * dialog or the write is logged as "[syncDiag] save failed:" and comes back
 * with its text.
 */
export async function saveSyncDiagnosisReport(report: string, now: Date = new Date()): Promise<ExportOutcome> {
  try {
    const path = await save({ defaultPath: syncReportFileName(now), filters: [{ name: 'Markdown', extensions: ['md'] }] });
    if (path === null) return { status: 'cancelled' };
    await invoke('write_text_file', { path, contents: report });
    return { status: 'saved', path };
  } catch (e) {
    console.warn('[syncDiag] save failed:', e);
    return { status: 'failed', error: failureText(e) };
  }
}

// The synchronisation diagnosis against the harness and the stand-in: the
// 17 endpoints in order, with and without a token, what each answer gives,
// the secrets kept out of every preview, the Markdown report line by line,
// and saving it through the save dialog's preset answers.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { Answer } from '../../tests/e2e/lib/standin.mjs';
import { useAccountStandin } from '../test/accountFixture';
import { accountPage } from '../test/accountPage';
import type { SyncDiagnosis } from './syncDiagnosis';

const dir = mkdtempSync(join(tmpdir(), 'ovd-sync-diagnosis-'));
const presets = join(dir, 'dialogs.json');
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const PROXY_KEY = 'orva_sk_live_9f8e7d6c5b4a';
const fx = useAccountStandin({ env: () => ({ OVD_TEST_DIALOG_ANSWERS: presets }), secrets: [PROXY_KEY] });

const PATHS = [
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

/** The stand-in's endpoint of a probed path (no query). */
const endpointOf = (path: string) => `GET account ${path.split('?')[0]}`;

async function page({ signedIn = true } = {}) {
  const p = await accountPage(fx.host);
  const token = signedIn ? (await fx.standin.signIn(p.signInTarget)).access_token : null;
  return { ...p, token, diagnosis: await import('./syncDiagnosis') };
}

async function scriptAll(answer: Answer) {
  for (const path of PATHS) await fx.standin.script(endpointOf(path), { ...answer, forever: true });
}

describe('runSyncDiagnosis', () => {
  it('probes the 17 endpoints in order, one after another, without a token and without an Authorization header', async () => {
    const p = await page({ signedIn: false });
    const d = await p.diagnosis.runSyncDiagnosis();
    const origin = p.accountServer.getApiOrigin();
    expect(d).toMatchObject({ base: origin, hasToken: false, tokenLength: 0 });
    expect(d.results.map((r) => [r.method, r.url, r.authPrefix])).toEqual(PATHS.map((path) => ['GET', origin + path, '(none)']));
    const log = await fx.standin.requests();
    expect(log.map((r) => r.path + (r.query ? `?${r.query}` : ''))).toEqual(PATHS);
    expect(log.every((r) => r.headers.authorization === undefined && r.headers.accept === 'application/json')).toBe(true);
    // Each request starts only after the one before has been answered.
    expect(log.map((r) => r.time_ms)).toEqual([...log.map((r) => r.time_ms)].sort((a, b) => a - b));
    // Unsigned requests are refused (401) or meet no handler (404), never answered.
    expect(d.summary).toMatchObject({ total: 17, ok: 0, serverError: 0, networkError: 0 });
    expect(d.summary.unauthorized + d.summary.notFound).toBe(17);
    expect(p.diagnosis.formatSyncDiagnosisReport(d)).toContain('**Token i keychain:** NEI — login mangler');
  });

  it('counts 401 everywhere', async () => {
    const p = await page();
    await scriptAll({ status: 401, json: { error: 'invalid_token' } });
    const d = await p.diagnosis.runSyncDiagnosis();
    expect(d.summary).toEqual({ total: 17, ok: 0, unauthorized: 17, notFound: 0, serverError: 0, networkError: 0 });
    expect(d).toMatchObject({ hasToken: true, tokenLength: p.token!.length });
    expect(d.results.every((r) => r.authPrefix === 'Bearer …' && !r.ok && r.bodyPreview === '{"error":"invalid_token"}')).toBe(true);
    const log = await fx.standin.requests();
    expect(log.every((r) => r.headers.authorization === `Bearer ${p.token}`)).toBe(true);
  });

  it.each<[string, Answer, Partial<{ status: number; ok: boolean; bodyPreview: string; error: RegExp }>]>([
    ['a 200', { json: { balance: 12.5 } }, { status: 200, ok: true, bodyPreview: '{"balance":12.5}' }],
    ['a 204 without a body', { status: 204 }, { status: 204, ok: true, bodyPreview: '' }],
    ['a 404', { status: 404, body: 'Not found' }, { status: 404, ok: false, bodyPreview: 'Not found' }],
    ['a 500', { status: 500, body: 'boom' }, { status: 500, ok: false, bodyPreview: 'boom' }],
    ['a 503', { status: 503, json: { error: 'maintenance' } }, { status: 503, ok: false }],
    ['a dropped connection', { drop: true }, { status: 0, ok: false, bodyPreview: '', error: /^Request failed: / }],
  ])('reads %s', async (_what, answer, expected) => {
    const p = await page();
    await fx.standin.script(endpointOf('/api/account/balance'), answer);
    const d = await p.diagnosis.runSyncDiagnosis();
    const result = d.results[13]!;
    expect(result.url.endsWith('/api/account/balance')).toBe(true);
    const { error, ...rest } = expected;
    expect(result).toMatchObject(rest);
    if (error) expect(result.error).toMatch(error);
    else expect(result).not.toHaveProperty('error');
  });

  it('sums each kind of answer once', async () => {
    const p = await page();
    await scriptAll({ json: {} });
    const answers: Answer[] = [{ status: 401 }, { status: 404 }, { status: 500 }, { status: 502 }, { drop: true }, { drop: true }];
    for (const [i, answer] of answers.entries()) await fx.standin.script(endpointOf(PATHS[i]!), answer, { replace: true });
    const d = await p.diagnosis.runSyncDiagnosis();
    expect(d.summary).toEqual({ total: 17, ok: 11, unauthorized: 1, notFound: 1, serverError: 2, networkError: 2 });
  });
});

describe('the secrets in a preview', () => {
  it.each<[string, Answer, (token: string) => string]>([
    ['an orvaKey member', { json: { orvaKey: 'orva_sk_0123456789abcdef' } }, () => '{"orvaKey":"orva_sk_…"}'],
    [
      'nested and PascalCase members',
      { json: { data: [{ OrvaKey: 'orva_sk_0123456789abcdef', orva_key: 'orva_sk_fedcba9876543210' }], Auth: { AccessToken: 'at-0123456789', clientSecret: 's3cr3t-value' } } },
      // The stand-in writes members in alphabetical order.
      () => '{"Auth":{"AccessToken":"…","clientSecret":"…"},"data":[{"OrvaKey":"orva_sk_…","orva_key":"orva_sk_…"}]}',
    ],
    [
      'the held key and token in a member of another name',
      { json: { echo: `key ${PROXY_KEY}`, you: 'TOKEN' } },
      () => `{"echo":"key ${PROXY_KEY.slice(0, 8)}…","you":"…"}`,
    ],
    [
      'a plain-text body that repeats them',
      { body: `Authorization: Bearer TOKEN; X-Orva-Key: ${PROXY_KEY}` },
      () => `Authorization: Bearer …; X-Orva-Key: ${PROXY_KEY.slice(0, 8)}…`,
    ],
    [
      'a key that the cut would split',
      { json: { note: 'x'.repeat(462), proxyKey: 'orva_sk_0123456789abcdef' } },
      () => JSON.stringify({ note: 'x'.repeat(462), proxyKey: 'orva_sk_…' }),
    ],
  ])('masks %s before the 500-character cut', async (_what, answer, expected) => {
    const p = await page();
    p.store.getState().setOrvaApiKey(PROXY_KEY);
    const token = p.token!;
    const withToken = (a: Answer): Answer => JSON.parse(JSON.stringify(a).replaceAll('TOKEN', token)) as Answer;
    await fx.standin.script('GET account /api/me/orva-key', withToken(answer));
    const d = await p.diagnosis.runSyncDiagnosis();
    const preview = d.results[11]!.bodyPreview;
    expect(preview).toBe(expected(token));
    expect(preview).not.toContain('orva_sk_0');
    const report = p.diagnosis.formatSyncDiagnosisReport(d);
    for (const secret of [token, PROXY_KEY, 'orva_sk_0123456789abcdef', 'at-0123456789', 's3cr3t-value']) {
      expect(report).not.toContain(secret);
    }
  });
});

describe('formatSyncDiagnosisReport', () => {
  const diagnosis: SyncDiagnosis = {
    generatedAt: '2026-05-01T08:00:00.000Z',
    base: 'https://orvaco.test',
    hasToken: true,
    tokenLength: 42,
    results: [
      { url: 'https://orvaco.test/api/me', method: 'GET', authPrefix: 'Bearer …', status: 200, bodyPreview: '{"id":"u1"}', ok: true },
      { url: 'https://orvaco.test/api/me/plan', method: 'GET', authPrefix: 'Bearer …', status: 204, bodyPreview: '', ok: true },
      { url: 'https://orvaco.test/api/me/theme', method: 'GET', authPrefix: 'Bearer …', status: 0, bodyPreview: '', ok: false, error: 'Request failed: reset' },
    ],
    summary: { total: 3, ok: 2, unauthorized: 0, notFound: 0, serverError: 0, networkError: 1 },
  };

  it('writes the heading, the summary and each endpoint, line by line', async () => {
    const { formatSyncDiagnosisReport } = await import('./syncDiagnosis');
    expect(formatSyncDiagnosisReport(diagnosis).split('\n')).toEqual([
      '# Synk-diagnostikk — Orva Vendrel',
      '',
      '**Generert:** 2026-05-01T08:00:00.000Z',
      '**Base:** https://orvaco.test',
      '**Token i keychain:** ja (42 tegn)',
      '',
      '## Sammendrag',
      '',
      '- Totalt probet: 3',
      '- 2xx OK: 2',
      '- 401 Unauthorized: 0',
      '- 404 Not Found: 0',
      '- 5xx Server error: 0',
      '- 0 Network/transport error: 1',
      '',
      '## Per-endpoint',
      '',
      '### GET https://orvaco.test/api/me',
      '',
      '- **Auth:** Bearer …',
      '- **Status:** 200',
      '- **Body (≤500 tegn):**',
      '',
      '```',
      '{"id":"u1"}',
      '```',
      '',
      '### GET https://orvaco.test/api/me/plan',
      '',
      '- **Auth:** Bearer …',
      '- **Status:** 204',
      '- **Body:** _(empty)_',
      '',
      '### GET https://orvaco.test/api/me/theme',
      '',
      '- **Auth:** Bearer …',
      '- **Status:** 0 (network error: Request failed: reset)',
      '',
    ]);
  });

  it('says when there was no token', async () => {
    const { formatSyncDiagnosisReport } = await import('./syncDiagnosis');
    const lines = formatSyncDiagnosisReport({ ...diagnosis, hasToken: false, tokenLength: 0, results: [] }).split('\n');
    expect(lines[4]).toBe('**Token i keychain:** NEI — login mangler');
    expect(lines.at(-1)).toBe('');
  });
});

describe('saveSyncDiagnosisReport', () => {
  const dialogCalls = () => (JSON.parse(readFileSync(presets, 'utf8')) as { calls?: { cmd: string; args: { options: unknown } }[] }).calls ?? [];

  it('writes the report where the user chose, offering a Markdown name and filter', async () => {
    const p = await page();
    const target = join(dir, 'report.md');
    writeFileSync(presets, JSON.stringify({ save: [target] }));
    const outcome = await p.diagnosis.saveSyncDiagnosisReport('# report\n\nbody ✓', new Date('2026-05-01T08:09:10Z'));
    expect(outcome).toEqual({ status: 'saved', path: target });
    expect(readFileSync(target, 'utf8')).toBe('# report\n\nbody ✓');
    expect(dialogCalls().map((c) => c.args.options)).toEqual([
      { defaultPath: 'synk-diagnostikk-2026-05-01T08-09-10.md', filters: [{ name: 'Markdown', extensions: ['md'] }] },
    ]);
  });

  it('writes nothing when the dialog is cancelled', async () => {
    const p = await page();
    writeFileSync(presets, JSON.stringify({ save: [null] }));
    expect(await p.diagnosis.saveSyncDiagnosisReport('# report')).toEqual({ status: 'cancelled' });
    expect(fx.lines.filter((l) => l.text.startsWith('[syncDiag]'))).toEqual([]);
  });

  it('logs a failed write and answers its text', async () => {
    const p = await page();
    const target = join(dir, 'missing-folder', 'report.md');
    writeFileSync(presets, JSON.stringify({ save: [target] }));
    const outcome = await p.diagnosis.saveSyncDiagnosisReport('# report');
    expect(outcome.status).toBe('failed');
    const error = outcome.status === 'failed' ? outcome.error : '';
    expect(error).toContain('missing-folder');
    expect(existsSync(target)).toBe(false);
    expect(fx.lines).toContainEqual({ level: 'warn', text: `[syncDiag] save failed: ${error}` });
  });
});

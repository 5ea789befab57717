// Saving exports through the real host's writers, the save dialog answered
// from presets, and the audit row that follows a successful write only.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { untilInRealTime } from '../test/accountFixture';
import { freshPage } from '../test/page';
import { pdfInfo } from '../test/pdfInspect';
import { DialogPresets } from '../test/dialogPresets';
import { context, snapshot } from '../test/reportFixtures';
import { signIn } from '../test/rows';
import { startTestHost, type TestHost } from '../test/testHost';
import { defaultExportName, EXPORT_KINDS, type ExportKindName } from './exportFile';

let host: TestHost;
let dir: string;
let page: Awaited<ReturnType<typeof freshPage>>;
let raw: Awaited<ReturnType<typeof page.raw>>;
let exports: typeof import('./exportFile');
let dialogs: DialogPresets;

// 14 December 2026, 12:00 UTC.
const now = new Date(Date.UTC(2026, 11, 14, 12));

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-exports-'));
  dialogs = new DialogPresets(join(dir, 'dialog-answers.json'));
  host = await startTestHost({ env: dialogs.env });
  page = await freshPage(host);
  await page.db.getDb();
  raw = await page.raw();
  exports = await import('./exportFile');
});
afterAll(async () => {
  await host.stop();
  rmSync(dir, { recursive: true, force: true });
});
beforeEach(async () => {
  dialogs.answer({});
  await raw.execute('DELETE FROM audit_log');
  await signIn(raw, 'alice');
});

/** The audit rows once the unawaited append has landed (as many as expected, or the last read). */
async function auditRows(expected: number) {
  let rows = await page.audit.listAuditEvents();
  await untilInRealTime(async () => (rows = await page.audit.listAuditEvents()).length >= expected);
  return rows.map(({ category, action, details }) => ({ category, action, details }));
}

describe('default names', () => {
  it.each<[ExportKindName, string, string, string[]]>([
    ['klimaPdf', 'klimarapport-2026-12-31.pdf', 'export.pdf.klima', ['PDF', 'pdf']],
    ['totalPdf', 'totalrapport-2026-12-31.pdf', 'export.pdf.total', ['PDF', 'pdf']],
    ['modelsPdf', 'modellfordeling-2026-12-31.pdf', 'export.pdf.models', ['PDF', 'pdf']],
    ['trelmPdf', 'trelm-besparelser-2026-12-31.pdf', 'export.pdf.trelm', ['PDF', 'pdf']],
    ['complianceXbrl', 'compliance-esrs-e1-2026-12-31.xbrl', 'export.xbrl.compliance', ['XBRL', 'xbrl', 'xml']],
    ['complianceCsv', 'compliance-esrs-e1-2026-12-31.csv', 'export.csv.compliance', ['CSV', 'csv']],
    ['requestsCsv', 'forespørsels-logg-2026-12-31.csv', 'export.csv.requests', ['CSV', 'csv']],
    ['auditCsv', 'audit-log-2026-12-31.csv', 'export.csv.audit', ['CSV', 'csv']],
    ['recallCsv', 'recall-detaljer-2026-12-31.csv', 'export.csv.recall', ['CSV', 'csv']],
  ])('%s is saved as %s (today in UTC), audited as %s, with one filter %j', (kind, name, action, [filter, ...extensions]) => {
    // 00:30 on New Year's Day in Oslo is still 31 December in UTC.
    expect(defaultExportName(EXPORT_KINDS[kind], new Date('2027-01-01T00:30:00+01:00'))).toBe(name);
    expect(EXPORT_KINDS[kind]).toMatchObject({ action, filter: { name: filter, extensions } });
  });
});

describe('saving', () => {
  it('writes a PDF byte for byte, then appends one audit row', async () => {
    const path = join(dir, 'klima.pdf');
    dialogs.answer({ save: [path] });
    let bytes: Uint8Array | undefined;
    const outcome = await exports.exportFile(
      EXPORT_KINDS.klimaPdf,
      async () => (bytes = await (await import('./reports/klimaReport')).buildKlimaReportPdf(context('nb'), snapshot(), 'year')),
      'period=year',
      now,
    );
    expect(outcome).toEqual({ status: 'saved', path });
    expect(dialogs.calls()).toEqual([
      { cmd: 'plugin:dialog|save', args: { options: { defaultPath: 'klimarapport-2026-12-14.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } } },
    ]);
    expect(new Uint8Array(readFileSync(path))).toEqual(bytes);
    expect(pdfInfo(path).Pages).toBe('1');
    expect(await auditRows(1)).toEqual([{ category: 'export', action: 'export.pdf.klima', details: 'period=year' }]);
  });

  it('writes a text as UTF-8 without byte-order mark, with the details given or none', async () => {
    const path = join(dir, 'logg.csv');
    dialogs.answer({ save: [path] });
    const csv = 'timestamp,model\n2026-12-14T12:00:00.000Z,"blåbær ""x"""';
    expect(await exports.exportFile(EXPORT_KINDS.requestsCsv, () => csv, 'rows=1', now)).toEqual({ status: 'saved', path });
    expect(readFileSync(path)).toEqual(Buffer.from(csv, 'utf8'));
    expect((dialogs.calls()[0]!.args.options as { defaultPath: string }).defaultPath).toBe('forespørsels-logg-2026-12-14.csv');

    dialogs.answer({ save: [join(dir, 'trelm.pdf')] });
    await exports.exportFile(EXPORT_KINDS.trelmPdf, () => new Uint8Array([37, 80, 68, 70]), null, now);
    const rows = await auditRows(2);
    expect(rows).toHaveLength(2);
    expect(rows).toEqual(
      expect.arrayContaining([
        { category: 'export', action: 'export.csv.requests', details: 'rows=1' },
        { category: 'export', action: 'export.pdf.trelm', details: null },
      ]),
    );
  });

  it('writes nothing and shows nothing when the dialog is cancelled', async () => {
    dialogs.answer({ save: [null] });
    expect(await exports.exportFile(EXPORT_KINDS.auditCsv, () => 'x', 'rows=1', now)).toEqual({ status: 'cancelled' });
    expect(dialogs.calls()).toHaveLength(1);
    expect(existsSync(join(dir, 'audit-log-2026-12-14.csv'))).toBe(false);
    expect(await auditRows(0)).toEqual([]);
  });

  it("returns the host's text for a folder that does not exist, with no audit row", async () => {
    const path = join(dir, 'missing', 'recall.csv');
    dialogs.answer({ save: [path] });
    const outcome = await exports.exportFile(EXPORT_KINDS.recallCsv, () => 'x', 'rows=1', now);
    expect(outcome.status).toBe('failed');
    expect(outcome.status === 'failed' && outcome.error).toMatch(new RegExp(`^Failed to write ${path}: `));
    expect(existsSync(path)).toBe(false);
    await new Promise((r) => setTimeout(r, 50));
    expect(await auditRows(0)).toEqual([]);
  });

  it('returns a build failure without opening the dialog', async () => {
    const outcome = await exports.exportFile(EXPORT_KINDS.modelsPdf, () => Promise.reject(new Error('no rows to draw')), 'rows=0', now);
    expect(outcome).toEqual({ status: 'failed', error: 'no rows to draw' });
    expect(dialogs.calls()).toEqual([]);
  });

  it('saves for nobody signed in without an audit row', async () => {
    await signIn(raw, '');
    const path = join(dir, 'signed-out.xbrl');
    dialogs.answer({ save: [path] });
    expect(await exports.exportFile(EXPORT_KINDS.complianceXbrl, () => '<x/>\n', 'period=year', now)).toEqual({ status: 'saved', path });
    expect(readFileSync(path, 'utf8')).toBe('<x/>\n');
    await new Promise((r) => setTimeout(r, 50));
    expect(await raw.select('SELECT id FROM audit_log')).toEqual([]);
  });
});

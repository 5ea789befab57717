// Saving an export: the content is built, the user picks the file in the
// save dialog, the host writes it, and one audit row records it. Every
// report, log and compliance export goes through `exportFile`.
import { logAuditEvent } from './auditService';
import { invoke } from './host/commands';
import { message, save, type DialogFilter } from './host/dialog';

const PDF: DialogFilter = { name: 'PDF', extensions: ['pdf'] };
const CSV: DialogFilter = { name: 'CSV', extensions: ['csv'] };
const XBRL: DialogFilter = { name: 'XBRL', extensions: ['xbrl', 'xml'] };
const JSON_FILTER: DialogFilter = { name: 'JSON', extensions: ['json'] };

export interface ExportKind {
  /** The default file name is the stem, today's UTC date and the extension, in every language. */
  readonly stem: string;
  readonly extension: string;
  /** The dialog's one filter. */
  readonly filter: DialogFilter;
  /** The audit row's action (category "export"). */
  readonly action: string;
}

/** Every export the program writes. */
export const EXPORT_KINDS = {
  klimaPdf: { stem: 'klimarapport-', extension: 'pdf', filter: PDF, action: 'export.pdf.klima' },
  totalPdf: { stem: 'totalrapport-', extension: 'pdf', filter: PDF, action: 'export.pdf.total' },
  modelsPdf: { stem: 'modellfordeling-', extension: 'pdf', filter: PDF, action: 'export.pdf.models' },
  trelmPdf: { stem: 'trelm-besparelser-', extension: 'pdf', filter: PDF, action: 'export.pdf.trelm' },
  complianceXbrl: { stem: 'compliance-esrs-e1-', extension: 'xbrl', filter: XBRL, action: 'export.xbrl.compliance' },
  complianceCsv: { stem: 'compliance-esrs-e1-', extension: 'csv', filter: CSV, action: 'export.csv.compliance' },
  requestsCsv: { stem: 'forespørsels-logg-', extension: 'csv', filter: CSV, action: 'export.csv.requests' },
  auditCsv: { stem: 'audit-log-', extension: 'csv', filter: CSV, action: 'export.csv.audit' },
  recallCsv: { stem: 'recall-detaljer-', extension: 'csv', filter: CSV, action: 'export.csv.recall' },
} as const satisfies Record<string, ExportKind>;

export type ExportKindName = keyof typeof EXPORT_KINDS;

/** Text is written as UTF-8 by `write_text_file`, bytes unchanged by `write_binary_file`. */
export type ExportContents = string | Uint8Array;

export type ExportOutcome =
  | { readonly status: 'saved'; readonly path: string }
  | { readonly status: 'cancelled' }
  | { readonly status: 'failed'; readonly error: string };

/** "stem" + YYYY-MM-DD of the UTC date + "." + extension. */
export function defaultExportName(kind: ExportKind, now: Date = new Date()): string {
  return `${kind.stem}${now.toISOString().slice(0, 10)}.${kind.extension}`;
}

/** The text a view shows for a failure: the host's own error text, or an error's message. */
export function failureText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

/**
 * Builds the content, asks for the path and writes the file. A cancelled
 * dialog is no failure and writes nothing. A failure of the build, the
 * dialog or the write comes back with its text for the view's error box and
 * leaves no audit row; the audit row is appended only after the write
 * succeeded, and not waited for (it never fails the export).
 */
export async function exportFile(
  kind: ExportKind,
  build: () => ExportContents | Promise<ExportContents>,
  details: string | null = null,
  now: Date = new Date(),
): Promise<ExportOutcome> {
  try {
    const contents = await build();
    const path = await save({ defaultPath: defaultExportName(kind, now), filters: [kind.filter] });
    if (path === null) return { status: 'cancelled' };
    if (typeof contents === 'string') await invoke('write_text_file', { path, contents });
    else await invoke('write_binary_file', { path, contents });
    void logAuditEvent('export', kind.action, details);
    return { status: 'saved', path };
  } catch (e) {
    return { status: 'failed', error: failureText(e) };
  }
}

/**
 * Asks where to save a JSON text (the save dialog with `defaultPath` and the
 * one filter "JSON") and writes it; false when the user cancelled. The
 * dialog's and the write's failures reach the caller unchanged. No audit row:
 * the conversation and lab exports are the user's own data.
 */
export async function saveJsonFile(defaultPath: string, text: string): Promise<boolean> {
  const path = await save({ defaultPath, filters: [JSON_FILTER] });
  if (path === null) return false;
  await invoke('write_text_file', { path, contents: text });
  return true;
}

/** A failure the user must acknowledge, as the native message box. */
export function showErrorAlert(text: string): Promise<void> {
  return message(text, { kind: 'error' }).then(() => undefined);
}

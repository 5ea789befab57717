// The page layout that the four PDF reports share: A4 portrait in points,
// Helvetica (standard, not embedded), 48 pt side margins, a header band in
// the accent colour, section titles, plain and striped tables that continue
// on new pages, and a footer with page numbers on every page.
//
// The PDF writer and its table layout are loaded on first use, so the
// page's main chunk does not carry them.
import type { TranslationKey } from '../../i18n/translations';
import type { jsPDF } from 'jspdf';
import type { CellInput, Styles, UserOptions } from 'jspdf-autotable';
import { toWinAnsi } from './winAnsi';

export type Rgb = readonly [number, number, number];

export const REPORT_ACCENT_RGB: Rgb = [0, 180, 216];
export const REPORT_TEXT_RGB: Rgb = [13, 17, 23];
export const REPORT_MUTED_RGB: Rgb = [125, 133, 144];
const WHITE: Rgb = [255, 255, 255];

export const REPORT_MARGIN = 48;
const BAND_HEIGHT = 64;
/** Where the content starts under the header. */
export const REPORT_CONTENT_TOP = 134;
/** The gap between a table's end and the next element. */
export const TABLE_GAP = 24;
/** What follows a section title starts this much lower. */
const SECTION_TITLE_GAP = 12;

type AutoTable = (doc: jsPDF, options: UserOptions) => void;

interface PdfLibraries {
  JsPdf: typeof jsPDF;
  autoTable: AutoTable;
}

let libraries: Promise<PdfLibraries> | null = null;

/** jsPDF and its table plug-in, imported once on demand; a failed import is tried again next time. */
function loadPdfLibraries(): Promise<PdfLibraries> {
  libraries ??= Promise.all([import('jspdf'), import('jspdf-autotable')]).then(
    ([pdf, table]) => ({ JsPdf: pdf.jsPDF, autoTable: table.autoTable as AutoTable }),
    (e: unknown) => {
      libraries = null;
      throw e;
    },
  );
  return libraries;
}

/** A report being drawn. */
export interface ReportDocument {
  readonly doc: jsPDF;
  readonly autoTable: AutoTable;
  readonly width: number;
  readonly height: number;
}

export interface ReportHeader {
  userName: string;
  userEmail: string;
  title: string;
  /** The period field's label, written before ": " and the period text. */
  periodLabel: string;
  periodText: string;
  /** Today, for the header's date (nb-NO, month written out). */
  now?: Date;
}

type FontStyle = 'normal' | 'bold' | 'italic';

function setFont(doc: jsPDF, style: FontStyle, size: number, color: Rgb): void {
  doc.setFont('helvetica', style);
  doc.setFontSize(size);
  doc.setTextColor(color[0], color[1], color[2]);
}

/**
 * jsPDF writes fill colours with two decimals per channel, which turns the
 * accent's 180 into 181. This makes the document write fills (its own and the
 * table plug-in's, given as channels or as "#rrggbb") with five decimals,
 * rounded up: the table plug-in reads the current fill back through jsPDF,
 * which truncates, so a value below the channel would lose one step on
 * every cell.
 */
function exactFillColours(doc: jsPDF): void {
  // At run time jsPDF takes channels given as number texts and writes them as they are.
  const setFillColor = doc.setFillColor.bind(doc) as unknown as (...channels: (number | string | undefined)[]) => jsPDF;
  const channel = (c: number) => (Math.ceil((c / 255) * 1e5) / 1e5).toFixed(5);
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i;
  doc.setFillColor = ((ch1: number | string, ch2?: number, ch3?: number, ch4?: number) => {
    const m = typeof ch1 === 'string' && ch2 === undefined ? hex.exec(ch1) : null;
    const rgb = m ? m.slice(1).map((h) => parseInt(h, 16)) : [ch1, ch2, ch3];
    if (ch4 === undefined && rgb.every((c) => typeof c === 'number')) {
      const [r, g, b] = (rgb as number[]).map(channel);
      return setFillColor(r, g, b);
    }
    return setFillColor(ch1, ch2, ch3, ch4);
  }) as jsPDF['setFillColor'];
}

/**
 * Widths, in thousandths of an em, of the WinAnsi characters that jsPDF's
 * metrics of the standard Helvetica faces leave out (the oblique face's are
 * the normal face's). jsPDF measures a character it has no width for as
 * 0.53 em, so a right-aligned figure holding one (the no-break space of
 * Norwegian digit grouping, the "²" of "m²", "€") would end short of its
 * column's edge, and wrapped text would break early.
 */
const MISSING_WIDTHS: Readonly<Record<'normal' | 'bold', Readonly<Record<string, number>>>> = {
  normal: {
    '\u00a0': 278, '¦': 260, '\u00ad': 333, '²': 333, '³': 333, '¶': 537, '¹': 333, '¼': 834, '½': 834, '¾': 834,
    'Ð': 722, '×': 584, 'Ý': 667, 'Þ': 667, 'ð': 556, 'ý': 500, 'þ': 556, '€': 556, 'Š': 667, 'Œ': 1000, 'Ž': 611,
    'š': 500, 'œ': 944, 'ž': 500,
  },
  bold: {
    '\u00a0': 278, '¦': 280, '\u00ad': 333, '²': 333, '³': 333, '¶': 556, '¹': 333, '¼': 834, '½': 834, '¾': 834,
    'Ð': 722, '×': 584, 'Ý': 667, 'Þ': 667, 'ð': 611, 'ý': 556, 'þ': 611, '€': 556, 'Š': 667, 'Œ': 1000, 'Ž': 611,
    'š': 556, 'œ': 944, 'ž': 500,
  },
};

interface FontWidths {
  /** The unit of the widths: a width of `fof` is one em. */
  fof?: number;
  [code: number]: number | undefined;
}

/** Gives the document's Helvetica faces the widths their metrics lack (a width jsPDF has stays). */
function completeFontWidths(doc: jsPDF): void {
  for (const style of ['normal', 'bold', 'italic'] as const) {
    doc.setFont('helvetica', style);
    const widths = (doc.getFont().metadata as { Unicode?: { widths?: FontWidths } } | undefined)?.Unicode?.widths;
    if (!widths) continue;
    const perEm = widths.fof ?? 1;
    for (const [ch, width] of Object.entries(MISSING_WIDTHS[style === 'bold' ? 'bold' : 'normal'])) {
      const code = ch.charCodeAt(0);
      widths[code] ??= (width / 1000) * perEm;
    }
  }
}

const headerDate = new Intl.DateTimeFormat('nb-NO', { day: 'numeric', month: 'long', year: 'numeric' });

/** A new A4 document with the header band, the user line and the period line drawn; content starts at `REPORT_CONTENT_TOP`. */
export async function createReportDocument(header: ReportHeader): Promise<ReportDocument> {
  const { JsPdf, autoTable } = await loadPdfLibraries();
  const doc = new JsPdf({ orientation: 'portrait', unit: 'pt', format: 'a4', putOnlyUsedFonts: true });
  exactFillColours(doc);
  completeFontWidths(doc);
  const width = doc.internal.pageSize.getWidth();
  const height = doc.internal.pageSize.getHeight();

  doc.setFillColor(...REPORT_ACCENT_RGB);
  doc.rect(0, 0, width, BAND_HEIGHT, 'F');
  setFont(doc, 'bold', 20, WHITE);
  doc.text('OrvaCo', REPORT_MARGIN, 36);
  setFont(doc, 'normal', 11, WHITE);
  doc.text(toWinAnsi(header.title), REPORT_MARGIN, 52);
  setFont(doc, 'normal', 9, WHITE);
  doc.text(toWinAnsi(headerDate.format(header.now ?? new Date())), width - REPORT_MARGIN, 52, { align: 'right' });

  setFont(doc, 'bold', 10, REPORT_TEXT_RGB);
  doc.text(toWinAnsi(header.userName || header.userEmail), REPORT_MARGIN, 96);
  setFont(doc, 'normal', 9, REPORT_MUTED_RGB);
  doc.text(toWinAnsi(`${header.periodLabel}: ${header.periodText}`), REPORT_MARGIN, 110);
  return { doc, autoTable, width, height };
}

/** The title in upper case, accent, bold 11 pt; returns where what follows starts. */
export function drawSectionTitle(report: ReportDocument, text: string, y: number): number {
  setFont(report.doc, 'bold', 11, REPORT_ACCENT_RGB);
  report.doc.text(toWinAnsi(text.toUpperCase()), REPORT_MARGIN, y);
  return y + SECTION_TITLE_GAP;
}

export interface ParagraphStyle {
  fontSize: number;
  fontStyle?: FontStyle;
  color?: Rgb;
  lineHeight: number;
  /** Wrapping width; the width between the margins by default. */
  width?: number;
}

/** A text wrapped to the width, first baseline at y; returns the last line's baseline. */
export function drawParagraph(report: ReportDocument, text: string, y: number, style: ParagraphStyle): number {
  const { doc } = report;
  setFont(doc, style.fontStyle ?? 'normal', style.fontSize, style.color ?? REPORT_TEXT_RGB);
  const lines = doc.splitTextToSize(toWinAnsi(text), style.width ?? report.width - 2 * REPORT_MARGIN) as string[];
  lines.forEach((line, i) => doc.text(line, REPORT_MARGIN, y + i * style.lineHeight));
  return y + Math.max(0, lines.length - 1) * style.lineHeight;
}

const pageMargins = { top: REPORT_MARGIN, bottom: REPORT_MARGIN, left: REPORT_MARGIN, right: REPORT_MARGIN };

function finalY(report: ReportDocument): number {
  return (report.doc as unknown as { lastAutoTable: { finalY: number } }).lastAutoTable.finalY;
}

const cells = (row: readonly string[]): string[] => row.map(toWinAnsi);

/**
 * Label and value rows without lines or fill, 10 pt, padding 6: the first
 * column bold at a fixed width, the second right-aligned. Returns the
 * table's end.
 */
export function drawPlainTable(
  report: ReportDocument,
  rows: readonly (readonly [string, string])[],
  y: number,
  firstColumnWidth: number,
): number {
  report.autoTable(report.doc, {
    startY: y,
    margin: pageMargins,
    theme: 'plain',
    styles: { font: 'helvetica', fontSize: 10, cellPadding: 6, textColor: [...REPORT_TEXT_RGB] },
    columnStyles: { 0: { fontStyle: 'bold', cellWidth: firstColumnWidth }, 1: { halign: 'right' } },
    body: rows.map(cells),
  });
  return finalY(report);
}

export interface StripedColumn {
  header: string;
  width?: number;
  align?: 'left' | 'right';
  muted?: boolean;
}

export interface StripedTableStyle {
  fontSize: number;
  padding: number;
}

/**
 * A header row in the accent colour with white bold text, body rows
 * alternately shaded; continues on the next page when it does not fit.
 * Returns the table's end (on the page where it ended).
 */
export function drawStripedTable(
  report: ReportDocument,
  columns: readonly StripedColumn[],
  rows: readonly (readonly string[])[],
  y: number,
  style: StripedTableStyle,
): number {
  const columnStyles: Record<number, Partial<Styles>> = {};
  columns.forEach((c, i) => {
    const s: Partial<Styles> = { halign: c.align ?? 'left' };
    if (c.width !== undefined) s.cellWidth = c.width;
    if (c.muted) s.textColor = [...REPORT_MUTED_RGB];
    columnStyles[i] = s;
  });
  const head: CellInput[] = columns.map((c) => ({ content: toWinAnsi(c.header), styles: { halign: c.align ?? 'left' } }));
  report.autoTable(report.doc, {
    startY: y,
    margin: pageMargins,
    theme: 'striped',
    styles: { font: 'helvetica', fontSize: style.fontSize, cellPadding: style.padding, textColor: [...REPORT_TEXT_RGB] },
    headStyles: { fillColor: [...REPORT_ACCENT_RGB], textColor: [...WHITE], fontStyle: 'bold' },
    columnStyles,
    head: [head],
    body: rows.map(cells),
  });
  return finalY(report);
}

/** A new page; content continues at the top margin. */
export function addReportPage(report: ReportDocument): number {
  report.doc.addPage();
  return REPORT_MARGIN;
}

/** What every report builder is given besides its data. */
export interface ReportContext {
  /** The interface language's lookup ("reports.klima.viewTitle" → text). */
  t: (key: TranslationKey) => string;
  language: string;
  userName: string;
  userEmail: string;
  /** Today, for the header's date. */
  now?: Date;
}

/** The reports that show money: `useCurrency`'s formatter. */
export interface MoneyReportContext extends ReportContext {
  formatCost: (amountUsd: number) => string;
}

/** A report's header: the context's user, and the title, period label and period text. */
export function createReport(
  ctx: ReportContext,
  title: string,
  periodLabel: string,
  periodText: string,
): Promise<ReportDocument> {
  return createReportDocument({ userName: ctx.userName, userEmail: ctx.userEmail, title, periodLabel, periodText, now: ctx.now });
}

/** Draws the footer with the texts every report uses, and yields the bytes. */
export function finishReport(report: ReportDocument, ctx: ReportContext): Uint8Array {
  return finishReportDocument(report, {
    poweredBy: ctx.t('reports.klima.poweredBy'),
    pageLabel: ctx.t('reports.klima.pageLabel'),
    of: ctx.t('reports.klima.of'),
  });
}

export interface ReportFooter {
  poweredBy: string;
  pageLabel: string;
  of: string;
}

/** Draws the footer on every page ("Page 1 of 2" at the right) and yields the document's bytes. */
export function finishReportDocument(report: ReportDocument, footer: ReportFooter): Uint8Array {
  const { doc, width, height } = report;
  const pages = doc.getNumberOfPages();
  for (let page = 1; page <= pages; page++) {
    doc.setPage(page);
    setFont(doc, 'normal', 8, REPORT_MUTED_RGB);
    doc.text(toWinAnsi(footer.poweredBy), REPORT_MARGIN, height - 24);
    doc.text(toWinAnsi(`${footer.pageLabel} ${page} ${footer.of} ${pages}`), width - REPORT_MARGIN, height - 24, {
      align: 'right',
    });
  }
  return new Uint8Array(doc.output('arraybuffer'));
}

// The one CSV writer of the exports: UTF-8 text without byte-order mark,
// fields separated by commas, lines by a line feed with none after the last,
// numbers in plain decimal with a point.
//
// A field is written one of three ways: `quoted(text)` always in double
// quotation marks (the texts the exports quote: models, titles, details,
// organisations); a bare text that gets quotation marks only when it holds a
// comma, a quotation mark, CR or LF, so that no stored value can break a
// line or shift a column; or a number (a number cell, or `numberText` for
// one the export writes with fixed digits), always bare.
//
// A text that begins with "=", "+", "-", "@", a tab or a carriage return is
// one a spreadsheet reads as a formula: the titles, model names, keywords
// and organisations come from outside (a model writes the titles), and
// "=HYPERLINK(…)" became a live link on import. Such a text is written in
// quotation marks with an apostrophe in front of it ("'=HYPERLINK(…)"), the
// form OWASP gives for CSV injection; numbers are never changed.

/** A field that is always written in quotation marks. */
export interface QuotedField {
  readonly quoted: string;
}

/** A number the export has written itself (fixed decimals, the XBRL form): written bare. */
export interface NumberText {
  readonly numberText: string;
}

export type CsvCell = string | number | QuotedField | NumberText;

/** A field in quotation marks; null or undefined gives an empty quoted field. */
export function quoted(text: string | null | undefined): QuotedField {
  return { quoted: text ?? '' };
}

/**
 * A number already written as decimal text ("0.000012", "6.250000e-6",
 * "-2.50"). A text that is not one is written as any other text, so this
 * can never let a formula through.
 */
export function numberText(text: string): NumberText {
  return { numberText: text };
}

const needsQuotes = /[",\r\n]/;
const formulaStart = /^[=+\-@\t\r]/;
const decimal = /^-?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i;

/** In quotation marks, inner ones doubled, and an apostrophe in front of a formula. */
function quote(text: string): string {
  const inner = formulaStart.test(text) ? `'${text}` : text;
  return inner.includes('"') ? `"${inner.replace(/"/g, '""')}"` : `"${inner}"`;
}

function bareText(text: string): string {
  return needsQuotes.test(text) || formulaStart.test(text) ? quote(text) : text;
}

/**
 * A number in plain decimal: no exponent, no grouping, a point as decimal
 * mark, the shortest digits that read back as the same number. Anything
 * that is not a finite number is "0".
 */
export function plainDecimal(n: number): string {
  if (!Number.isFinite(n)) return '0';
  const text = String(n);
  // String() writes an exponent, in lower case, only below 1e-6 and from 1e21.
  return text.includes('e') ? positionalDecimal(text) : text;
}

/**
 * A number text in exponential form ("6.250000e-6") rewritten positionally
 * with the same digits ("0.000006250000"); a text without exponent is
 * returned as it is.
 */
export function positionalDecimal(text: string): string {
  let e = text.indexOf('e');
  if (e < 0) e = text.indexOf('E');
  if (e < 0) return text;
  const exponent = Number(text.slice(e + 1));
  let mantissa = text.slice(0, e);
  const sign = mantissa.startsWith('-') ? '-' : '';
  if (sign || mantissa.startsWith('+')) mantissa = mantissa.slice(1);
  const [whole = '', fraction = ''] = mantissa.split('.');
  const digits = whole + fraction;
  const point = whole.length + exponent;
  let out: string;
  if (point <= 0) out = `0.${'0'.repeat(-point)}${digits}`;
  else if (point >= digits.length) out = digits + '0'.repeat(point - digits.length);
  else out = `${digits.slice(0, point)}.${digits.slice(point)}`;
  return sign + out;
}

/** Texts quoted in one export, kept so that a repeated one (a model's name) is quoted once. */
const QUOTED_KEPT = 1024;

/** Lines joined into one block before the blocks are joined: a few blocks of lines instead of one text per line live at once. */
const LINES_PER_BLOCK = 1024;

/**
 * The header (names written bare) and one line per row: the row's cells, or
 * the cells `cellsOf` gives for it. A large export passes its records with
 * `cellsOf`, so that each row's cells are made, written and dropped in turn:
 * all the rows' cells held at once cost more in garbage collection than the
 * writing itself. For the same reason the lines are joined a block at a
 * time, so that no more than a block of line texts outlives its writing.
 */
export function buildCsv(header: readonly string[], rows: readonly (readonly CsvCell[])[]): string;
export function buildCsv<Row>(header: readonly string[], rows: readonly Row[], cellsOf: (row: Row) => readonly CsvCell[]): string;
export function buildCsv<Row>(
  header: readonly string[],
  rows: readonly Row[],
  cellsOf: (row: Row) => readonly CsvCell[] = (row) => row as readonly CsvCell[],
): string {
  const quotedTexts = new Map<string, string>();
  const field = (cell: CsvCell): string => {
    if (typeof cell === 'string') return bareText(cell);
    if (typeof cell === 'number') return plainDecimal(cell);
    if ('numberText' in cell) return decimal.test(cell.numberText) ? cell.numberText : bareText(cell.numberText);
    let text = quotedTexts.get(cell.quoted);
    if (text === undefined) {
      text = quote(cell.quoted);
      if (quotedTexts.size < QUOTED_KEPT) quotedTexts.set(cell.quoted, text);
    }
    return text;
  };
  // One array of fields reused for every line, one of lines for every block.
  const fields: string[] = [];
  const line = (cells: readonly CsvCell[]): string => {
    fields.length = cells.length;
    for (let j = 0; j < cells.length; j++) fields[j] = field(cells[j]!);
    return fields.join(',');
  };
  const blocks = [line(header)];
  const block: string[] = [];
  for (let i = 0; i < rows.length; i++) {
    block.push(line(cellsOf(rows[i]!)));
    if (block.length === LINES_PER_BLOCK) {
      blocks.push(block.join('\n'));
      block.length = 0;
    }
  }
  if (block.length > 0) blocks.push(block.join('\n'));
  return blocks.join('\n');
}

// The one CSV writer of the exports: UTF-8 text without byte-order mark,
// fields separated by commas, lines by a line feed with none after the last,
// numbers in plain decimal with a point.
//
// A field is written one of two ways: `quoted(text)` always in double
// quotation marks (the texts the exports quote: models, titles, details,
// organisations), or as a bare text that gets quotation marks only when it
// holds a comma, a quotation mark, CR or LF, so that no stored value can
// break a line or shift a column. Cells starting with "=" are written as
// they are: the files are data, not spreadsheets.

/** A field that is always written in quotation marks. */
export interface QuotedField {
  readonly quoted: string;
}

export type CsvCell = string | number | QuotedField;

/** A field in quotation marks; null or undefined gives an empty quoted field. */
export function quoted(text: string | null | undefined): QuotedField {
  return { quoted: text ?? '' };
}

const needsQuotes = /[",\r\n]/;

function quote(text: string): string {
  return text.includes('"') ? `"${text.replace(/"/g, '""')}"` : `"${text}"`;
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

function field(cell: CsvCell): string {
  if (typeof cell === 'string') return needsQuotes.test(cell) ? quote(cell) : cell;
  if (typeof cell === 'number') return plainDecimal(cell);
  return quote(cell.quoted);
}

/**
 * The header (names written bare) and one line per row: the row's cells, or
 * the cells `cellsOf` gives for it. A large export passes its records with
 * `cellsOf`, so that each row's cells are made, written and dropped in turn:
 * all the rows' cells held at once cost more in garbage collection than the
 * writing itself.
 */
export function buildCsv(header: readonly string[], rows: readonly (readonly CsvCell[])[]): string;
export function buildCsv<Row>(header: readonly string[], rows: readonly Row[], cellsOf: (row: Row) => readonly CsvCell[]): string;
export function buildCsv<Row>(
  header: readonly string[],
  rows: readonly Row[],
  cellsOf: (row: Row) => readonly CsvCell[] = (row) => row as readonly CsvCell[],
): string {
  // One array of fields reused for every line.
  const fields: string[] = [];
  const line = (cells: readonly CsvCell[]): string => {
    fields.length = cells.length;
    for (let j = 0; j < cells.length; j++) fields[j] = field(cells[j]!);
    return fields.join(',');
  };
  const lines = new Array<string>(rows.length + 1);
  lines[0] = line(header);
  for (let i = 0; i < rows.length; i++) lines[i + 1] = line(cellsOf(rows[i]!));
  return lines.join('\n');
}

// The CSV writer: quoting, formulas, numbers and line ends, and a reader's view of it.
import { parse } from 'csv-parse/sync';
import { describe, expect, it } from 'vitest';
import { buildCsv, numberText, plainDecimal, positionalDecimal, quoted, type CsvCell } from './csv';

describe('fields', () => {
  it.each<[string, CsvCell, string]>([
    ['a bare text', '2026-01-02T03:04:05.000Z', '2026-01-02T03:04:05.000Z'],
    ['an always-quoted text', quoted('gpt-4o'), '"gpt-4o"'],
    ['inner quotation marks doubled', quoted('say "hi"'), '"say ""hi"""'],
    ['null as an empty quoted field', quoted(null), '""'],
    ['a bare text holding a comma', 'auth,login', '"auth,login"'],
    ['a bare text holding a quotation mark', 'a"b', '"a""b"'],
    ['a bare text holding LF', 'two\nlines', '"two\nlines"'],
    ['a bare text holding CR', 'cr\rhere', '"cr\rhere"'],
    ['an empty bare text', '', ''],
    ['an integer', 1200, '1200'],
    ['a fraction', 0.25, '0.25'],
    ['a tiny number without exponent', 1.5e-7, '0.00000015'],
    ['a huge number without exponent', 1e21, '1000000000000000000000'],
    ['a negative number', -3.5, '-3.5'],
    ['minus zero', -0, '0'],
    ['not a number', Number.NaN, '0'],
  ])('%s', (_name, cell, text) => {
    expect(buildCsv(['h'], [[cell]])).toBe(`h\n${text}`);
  });
});

describe('texts a spreadsheet would read as formulas', () => {
  it.each<[string, CsvCell, string]>([
    ['"=" bare', '=SUM(A1)', `"'=SUM(A1)"`],
    ['"=" quoted, inner quotation marks doubled', quoted('=HYPERLINK("https://x.test","Open")'), `"'=HYPERLINK(""https://x.test"",""Open"")"`],
    ['"+" quoted', quoted('+cmd|\' /C calc\'!A0'), `"'+cmd|' /C calc'!A0"`],
    ['"-" quoted', quoted('-2+3'), `"'-2+3"`],
    ['"@" bare', '@SUM(A1:A9)', `"'@SUM(A1:A9)"`],
    ['a tab quoted', quoted('\t=1'), `"'\t=1"`],
    ['a carriage return bare', '\r=1', `"'\r=1"`],
    ['a number text that is no number', numberText('=1+1'), `"'=1+1"`],
    ['a formula character later in the text', quoted('a=1, @b'), '"a=1, @b"'],
    ['a space before "="', quoted(' =1'), '" =1"'],
    ['a dash that is no minus', quoted('— none'), '"— none"'],
    ['an apostrophe already there', quoted("'=1"), `"'=1"`],
    ['a negative number', -0.5, '-0.5'],
    ['a negative number text', numberText('-2.50'), '-2.50'],
    ['a number text in exponent form', numberText('6.250000e-6'), '6.250000e-6'],
    ['a number text of six decimals', numberText('0.000012'), '0.000012'],
  ])('%s', (_name, cell, text) => {
    expect(buildCsv(['h'], [[cell]])).toBe(`h\n${text}`);
  });
});

describe('lines', () => {
  it('writes commas between fields, LF between lines and none after the last', () => {
    expect(buildCsv(['a', 'b'], [[1, 'x'], [2, quoted('y')]])).toBe('a,b\n1,x\n2,"y"');
    expect(buildCsv(['a', 'b'], [])).toBe('a,b');
  });

  it('writes every line, in order, however many rows and repeated or distinct quoted texts there are', () => {
    // Past the blocks the lines are joined in (1,024) and the quoted texts kept (1,024).
    for (const count of [1023, 1024, 1025, 2048, 3001]) {
      const rows = Array.from({ length: count }, (_, i) => [i, quoted(i % 3 === 0 ? `m "${i % 7}"` : `t${i}`), `b${i % 5}`]);
      const expected = ['n,q,b', ...rows.map(([n, q, b]) => `${n as number},"${(q as { quoted: string }).quoted.replace(/"/g, '""')}",${b as string}`)];
      expect(buildCsv(['n', 'q', 'b'], rows)).toBe(expected.join('\n'));
    }
  });

  it('reads back field for field in a strict reader, whatever the texts hold', () => {
    const nasty = ['comma, here', 'quote " here', 'line\nfeed', 'cr\r\nlf', '', 'ø æ å €'];
    const formulas = ['=1+1', '-x', '\tt', '\r\nx'];
    const text = buildCsv(['text', 'bare', 'n'], [...nasty, ...formulas].map((s, i) => [quoted(s), s, i / 3]));
    const records = parse(text, { bom: false }) as string[][];
    expect(records).toEqual([
      ['text', 'bare', 'n'],
      ...nasty.map((s, i) => [s, s, String(i / 3)]),
      ...formulas.map((s, i) => [`'${s}`, `'${s}`, String((nasty.length + i) / 3)]),
    ]);
  });
});

describe('plain decimals', () => {
  it.each([
    ['6.250000e-6', '0.000006250000'],
    ['0.000000e+0', '0.000000'],
    ['1.234000e-7', '0.0000001234000'],
    ['-4.500000e-4', '-0.0004500000'],
    ['1.5e+3', '1500'],
    ['2.25e+1', '22.5'],
    ['13286.00', '13286.00'],
  ])('%s is written %s', (text, plain) => {
    expect(positionalDecimal(text)).toBe(plain);
  });

  it('gives every finite number its shortest digits, reading back as the same number', () => {
    for (const n of [0.1 + 0.2, 123456789.123, 5e-324, 1.7976931348623157e308, -2e-10]) {
      const text = plainDecimal(n);
      expect(text).toMatch(/^-?\d+(\.\d+)?$/);
      expect(Number(text)).toBe(n);
    }
    expect(plainDecimal(Number.POSITIVE_INFINITY)).toBe('0');
  });
});

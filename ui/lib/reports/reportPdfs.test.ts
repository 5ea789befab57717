// The four PDF reports as a reader sees them: page size, fonts, text,
// positions, colours and structure, checked with poppler-utils and qpdf.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { context, snapshot } from '../../test/reportFixtures';
import { findPhrase, pdfFonts, pdfInfo, pdfLines, pdfText, pdfWords, qpdfCheck, rasterPage } from '../../test/pdfInspect';
import type { DailyUsagePoint } from '../dashboardTypes';
import { buildKlimaReportPdf } from './klimaReport';
import { buildModelsReportPdf, type ModelUsageRow } from './modelsReport';
import { buildTotalReportPdf } from './totalReport';
import { buildTrelmReportPdf, EMPTY_COMPRESSION_DATA, type CompressionData } from './trelmReport';
import { toWinAnsi } from './winAnsi';

// Each file is checked by outside programs (and the first PDF loads the PDF
// writer): on a loaded two-core machine that takes longer than Vitest's 5 s.
vi.setConfig({ testTimeout: 30_000 });

let dir: string;
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-reports-'));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const save = (name: string, bytes: Uint8Array): string => {
  const file = join(dir, name);
  writeFileSync(file, bytes);
  return file;
};

const A4_WIDTH = 595.28;
const ACCENT = [0, 180, 216];
const WHITE = [255, 255, 255];

/** The checks every report passes: A4, standard Helvetica in WinAnsi, not embedded, sound structure, the footer on each page. */
function expectSoundReport(file: string, pages: number, footer: (page: number, of: number) => string): void {
  const info = pdfInfo(file);
  expect(info.Pages).toBe(String(pages));
  expect(info['Page size']).toBe('595.28 x 841.89 pts (A4)');
  const fonts = pdfFonts(file);
  expect(fonts.length).toBeGreaterThan(0);
  for (const f of fonts) {
    expect(f.name).toMatch(/^Helvetica(-Bold|-Oblique)?$/);
    expect(f).toMatchObject({ type: 'Type 1', encoding: 'WinAnsi', embedded: false });
  }
  const check = qpdfCheck(file);
  expect(check.status, check.output).toBe(0);
  const words = pdfWords(file);
  for (let page = 1; page <= pages; page++) {
    const label = findPhrase(words, footer(page, pages), page);
    expect(label, `footer of page ${page}`).toBeDefined();
    expect(label!.at(-1)!.xMax).toBeCloseTo(A4_WIDTH - 48, 0);
  }
}

const near = (actual: number | undefined, expected: number) => {
  expect(actual).toBeDefined();
  expect(Math.abs(actual! - expected)).toBeLessThanOrEqual(1);
};

describe('the climate report', () => {
  it('draws the header, the period and the figures where the layout puts them', async () => {
    const file = save('klima-nb.pdf', await buildKlimaReportPdf(context('nb'), snapshot(), 'year'));
    expectSoundReport(file, 1, (p, n) => `Side ${p} av ${n}`);
    const words = pdfWords(file);
    expect(pdfLines(words).slice(0, 18)).toEqual([
      'OrvaCo',
      'Klimarapport 14. desember 2026',
      'Kari Nordmann',
      'Periode: Siste 12 måneder',
      'SAMMENDRAG',
      'Tokens brukt 9 876 543',
      'Forespørsler 4 321',
      'MILJØREGNSKAP',
      'Miljøregnskap Verdi SI-base',
      'Energi spart 13286 kWh 1.329e+4 kWh',
      'CO2 unngått 3.50 g 3.500e-3 kg',
      'Vann spart 4.61 L 4.608e+0 L',
      'GPU-timer spart 1.40 t 1.400e+0 h',
      'Gulvareal i datasenter 6.25 mm² 6.250e-6 m²',
      'METODE',
      expect.stringMatching(/^Klimatallene måles per forespørsel/),
      expect.stringMatching(/og summeres av OrvaCos kontoserver\.$/),
      'Laget med Orva Vendrel Side 1 av 1',
    ]);

    const left = (phrase: string) => findPhrase(words, phrase)?.[0]?.xMin;
    for (const phrase of ['OrvaCo', 'Klimarapport', 'Kari Nordmann', 'Periode: Siste', 'SAMMENDRAG', 'MILJØREGNSKAP', 'METODE', 'Laget med']) {
      near(left(phrase), 48);
    }
    near(findPhrase(words, '14. desember 2026')?.at(-1)?.xMax, A4_WIDTH - 48);
    // Right-aligned figures end at their column's edge whatever they hold (no-break spaces of the grouping, "²").
    const right = (phrase: string) => findPhrase(words, phrase)?.at(-1)?.xMax;
    near(right('9 876 543'), right('4 321')!);
    near(right('6.25 mm²'), right('13286 kWh')!);
    near(right('6.250e-6 m²'), right('1.329e+4 kWh')!);

    const page = rasterPage(file, 1, join(dir, 'klima-nb'));
    expect([page.width, page.height]).toEqual([596, 842]);
    for (const [x, y] of [[2, 2], [300, 20], [592, 60], [300, 62]] as const) expect(page.pixel(x, y)).toEqual(ACCENT);
    for (const [x, y] of [[2, 67], [300, 70], [592, 80]] as const) expect(page.pixel(x, y)).toEqual(WHITE);
    // The breakdown table's header row in the same accent, its first body row shaded.
    expect(page.pixel(250, 240)).toEqual(ACCENT);
    expect(page.pixel(250, 262)).toEqual([245, 245, 245]);
  });

  it('shows the month figures for "month" and the name or e-mail of the user', async () => {
    const file = save('klima-month.pdf', await buildKlimaReportPdf(context('en', { userName: '' }), snapshot(), 'month'));
    const lines = pdfLines(pdfWords(file));
    expect(lines).toEqual(expect.arrayContaining(['kari@example.test', 'Period: This month', 'Tokens used 1 234 567', 'Requests 321']));
  });

  it('moves the methodology to a second page when it would start below y 700', async () => {
    const file = save('klima-two-pages.pdf', await buildKlimaReportPdf(context('en'), snapshot(), 'year', { startY: 480 }));
    expectSoundReport(file, 2, (p, n) => `Page ${p} of ${n}`);
    // The whole breakdown table is on page 1, ending below y 676.
    expect(pdfText(file, 1)).toContain('Datacenter floor area');
    expect(pdfText(file, 1)).not.toContain('METHODOLOGY');
    const title = findPhrase(pdfWords(file), 'METHODOLOGY', 2);
    near(title?.[0]?.xMin, 48);
    expect(title![0]!.yMax).toBeLessThan(52);
  });
});

describe('the usage report', () => {
  const days: DailyUsagePoint[] = Array.from({ length: 30 }, (_, i) => {
    const d = new Date(Date.UTC(2026, 10, 15 + i));
    return { date: d.toISOString().slice(0, 10), customerChargeUsd: i / 10, tokensUsed: 1000 * i, customerSavingsUsd: i / 20, requestCount: i };
  });

  it('lists the summary once and every day of the 30, across a page break', async () => {
    const s = snapshot();
    const file = save('total-en.pdf', await buildTotalReportPdf(context('en'), { ...s, billing: { ...s.billing, daily30: days } }, 'month'));
    expectSoundReport(file, 2, (p, n) => `Page ${p} of ${n}`);
    const text = pdfText(file);
    expect(text).toContain('Kari Nordmann Period: This month SUMMARY');
    expect(text.match(/Period:/g)).toHaveLength(1);
    const words = pdfWords(file);
    const lines = [...pdfLines(words, 1), ...pdfLines(words, 2)];
    expect(lines).toEqual(
      expect.arrayContaining([
        'Total requests 321',
        'Total tokens 1,234,567',
        'Total spent $12.5000',
        'Total savings $4.2500',
        'Savings rate 25.4 %',
        'Average cost per request $0.038941',
        'Average tokens per request 3,846',
        'DAILY BREAKDOWN',
        'Date Requests Tokens Spent Saved',
        '2026-11-15 0 0 $0.000000 $0.000000',
        '2026-12-14 29 29,000 $2.9000 $1.4500',
      ]),
    );
    const dayLines = lines.filter((l) => /^\d{4}-\d{2}-\d{2} /.test(l)).map((l) => l.slice(0, 10));
    expect(dayLines).toEqual(days.map((d) => d.date));
    // The header row repeats on the continuation page.
    expect(pdfText(file, 2)).toMatch(/^Date Requests Tokens Spent Saved/);
  });

  it('writes the breakdown label and " — —" in italic when there are no days', async () => {
    const file = save('total-nb-empty.pdf', await buildTotalReportPdf(context('nb'), snapshot(), 'year'));
    expectSoundReport(file, 1, (p, n) => `Side ${p} av ${n}`);
    expect(pdfFonts(file).map((f) => f.name)).toContain('Helvetica-Oblique');
    const lines = pdfLines(pdfWords(file));
    expect(lines).toEqual(
      expect.arrayContaining(['Periode: Siste 12 måneder', 'Forespørsler totalt 4 321', 'Tokens totalt 9 876 543', 'Spareandel 30,0 %', 'Per dag — —']),
    );
    expect(pdfText(file)).not.toContain('PER DAG');
  });
});

describe('the per-model report', () => {
  const rows: ModelUsageRow[] = Array.from({ length: 200 }, (_, i) => ({
    model: i === 0 ? 'gpt-4o-2024-08-06' : i === 1 ? '模型-x' : `model-${i}`,
    provider: i === 0 ? 'openai' : '—',
    requestCount: 2000 - i,
    tokens: 123_456,
    spentUsd: 1.5,
    savingsUsd: 0.25,
    sharePct: 0.5,
  }));

  it('continues the table over pages, with the columns and values of the view', async () => {
    const file = save('models.pdf', await buildModelsReportPdf(context('en'), rows));
    const pages = Number(pdfInfo(file).Pages);
    expect(pages).toBeGreaterThanOrEqual(4);
    expectSoundReport(file, pages, (p, n) => `Page ${p} of ${n}`);
    const words = pdfWords(file);
    expect(pdfLines(words).slice(0, 9)).toEqual([
      'OrvaCo',
      'Model Distribution 14. desember 2026',
      'Kari Nordmann',
      'Period: All time (max 365 days)',
      'How your requests are spread across models and providers, with spend and savings per model.',
      'MODEL',
      'Model Provider Requests Tokens Spent Saved Share',
      'gpt-4o-2024-08-06 openai 2,000 123,456 $1.5000 $0.250000 0.5 %',
      '??-x — 1,999 123,456 $1.5000 $0.250000 0.5 %',
    ]);
    expect(pdfLines(words, pages)).toContain('model-199 — 1,801 123,456 $1.5000 $0.250000 0.5 %');
    near(findPhrase(words, 'How your')?.[0]?.xMin, 48);
    near(findPhrase(words, 'MODEL')?.[0]?.xMin, 48);
  });
});

describe('the compression report', () => {
  const data: CompressionData = {
    ...EMPTY_COMPRESSION_DATA,
    compressionAvg: 0.5,
    compressionBest: 1,
    tokensSavedTotal: 1_234_567,
    tokensSavedYou: 740_740,
    tokensSavedOrvaco: 493_827,
    recallTotal: 10,
    recallTurns: 3,
    roiBaselineUsd: 12.3,
    roiWithOrvaUsd: 4.5,
    topKeywords: [
      { keyword: 'alpha', count: 2 },
      { keyword: 'Ωmega', count: 1 },
    ],
  };

  it('shows ratios, recall, keywords and return in the locale', async () => {
    const file = save('trelm-nb.pdf', await buildTrelmReportPdf(context('nb'), data));
    expectSoundReport(file, 1, (p, n) => `Side ${p} av ${n}`);
    expect(pdfLines(pdfWords(file)).slice(1)).toEqual([
      'TRELM-besparelser 14. desember 2026',
      'Kari Nordmann',
      'Periode: Hele perioden (maks 365 dager)',
      'KOMPRIMERING',
      'Snittkomprimering 50%',
      'Beste komprimering 100%',
      'Tokens spart totalt 1 234 567',
      'Din andel (60 %) 740 740',
      'OrvaCos andel (40 %) 493 827',
      'RECALL',
      'Hentede minner 10',
      'Snitt recall per tur 3,33',
      'Mest brukte nøkkelord #',
      'alpha 2',
      '?mega 1',
      'AVKASTNING',
      'Uten TRELM (anslått) $12.3000',
      'Med OrvaCo-proxy $4.5000',
      'Netto spart $7.8000',
      'Laget med Orva Vendrel Side 1 av 1',
    ]);
  });

  it('leaves the keyword table out when there are none, and shows "—" for missing ratios', async () => {
    const file = save('trelm-empty.pdf', await buildTrelmReportPdf(context('en'), EMPTY_COMPRESSION_DATA));
    expectSoundReport(file, 1, (p, n) => `Page ${p} of ${n}`);
    const lines = pdfLines(pdfWords(file));
    expect(lines).toEqual(expect.arrayContaining(['Average compression —', 'Best compression —', 'Average recall per turn 0.00', 'Net saved $0.000000']));
    expect(lines[lines.indexOf('Average recall per turn 0.00') + 1]).toBe('RETURN ON INVESTMENT');
    expect(pdfText(file)).not.toContain('Top keywords');
  });
});

describe('the characters the standard fonts can draw', () => {
  it.each([
    ['CO₂ avoided', 'CO2 avoided'],
    ['\u22125', '-5'],
    ['1\u202f234\u2009567', '1 234 567'],
    ['1\u00a0234', '1\u00a0234'],
    ['Æøå é ü ß € — … “x”', 'Æøå é ü ß € — … “x”'],
    ['ő ł', 'o ?'],
    ['模型 😀', '?? ?'],
    ['m² µWh', 'm² µWh'],
    ['ﬁle', 'file'],
    ['two\nlines', 'two\nlines'],
  ])('%j is drawn as %j', (text, drawn) => {
    expect(toWinAnsi(text)).toBe(drawn);
  });
});

// A PDF file as poppler-utils and qpdf see it: its pages, fonts, text, word
// boxes and pixels. Node only.
import { readFileSync } from 'node:fs';
import { runTool, toolOutput } from './externalTools';

export interface PdfFont {
  name: string;
  type: string;
  encoding: string;
  embedded: boolean;
}

export interface PdfWord {
  page: number;
  text: string;
  xMin: number;
  xMax: number;
  yMin: number;
  yMax: number;
}

/** pdfinfo's fields ("Pages", "Page size", …). */
export function pdfInfo(file: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const line of toolOutput('pdfinfo', [file]).split('\n')) {
    const m = /^([^:]+):\s+(.*)$/.exec(line);
    if (m) out[m[1]!] = m[2]!;
  }
  return out;
}

export function pdfFonts(file: string): PdfFont[] {
  return toolOutput('pdffonts', [file])
    .split('\n')
    .slice(2)
    .filter((l) => l.trim() !== '')
    .map((l) => {
      const [name = '', ...rest] = l.trim().split(/\s+/);
      // name, type (two words: "Type 1"), encoding, emb, sub, uni, object, generation
      return { name, type: `${rest[0]} ${rest[1]}`, encoding: rest[2] ?? '', embedded: rest[3] === 'yes' };
    });
}

/** The text of one page (or all), white space collapsed, no-break spaces as spaces. */
export function pdfText(file: string, page?: number): string {
  const range = page === undefined ? [] : ['-f', String(page), '-l', String(page)];
  return toolOutput('pdftotext', [...range, file, '-']).replace(/[\s\u00a0]+/g, ' ').trim();
}

const decode = (s: string) =>
  s.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'");

/** Every word with its box in points (origin top left). */
export function pdfWords(file: string): PdfWord[] {
  const html = toolOutput('pdftotext', ['-bbox-layout', file, '-']);
  const words: PdfWord[] = [];
  let page = 0;
  const re = /<page\b|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g;
  for (let m = re.exec(html); m; m = re.exec(html)) {
    if (m[0] === '<page') {
      page++;
      continue;
    }
    words.push({ page, text: decode(m[5]!), xMin: Number(m[1]), yMin: Number(m[2]), xMax: Number(m[3]), yMax: Number(m[4]) });
  }
  return words;
}

/** The words of a phrase on one line of a page, in order; undefined when it is not there. */
export function findPhrase(words: readonly PdfWord[], phrase: string, page = 1): PdfWord[] | undefined {
  const parts = phrase.split(' ');
  const onPage = words.filter((w) => w.page === page);
  for (let i = 0; i + parts.length <= onPage.length; i++) {
    const run = onPage.slice(i, i + parts.length);
    if (run.every((w, j) => w.text.replace(/\u00a0/g, ' ') === parts[j] && Math.abs(w.yMax - run[0]!.yMax) < 0.5)) return run;
  }
  return undefined;
}

export interface Raster {
  width: number;
  height: number;
  pixel(x: number, y: number): [number, number, number];
}

/** One page rendered at 72 dpi, so one pixel is one point. */
export function rasterPage(file: string, page: number, outRoot: string): Raster {
  toolOutput('pdftoppm', ['-r', '72', '-f', String(page), '-l', String(page), '-singlefile', file, outRoot]);
  const data = readFileSync(`${outRoot}.ppm`);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(data.subarray(0, 32).toString('latin1'));
  if (!header) throw new Error('pdftoppm did not write a binary PPM');
  const width = Number(header[1]);
  const height = Number(header[2]);
  const offset = header[0].length;
  return {
    width,
    height,
    pixel(x, y) {
      const i = offset + (y * width + x) * 3;
      return [data[i]!, data[i + 1]!, data[i + 2]!];
    },
  };
}

/** qpdf's structural check: exit status 0 means no errors and no warnings. */
export function qpdfCheck(file: string): { status: number; output: string } {
  const r = runTool('qpdf', ['--check', file]);
  return { status: r.status, output: r.stdout + r.stderr };
}

/** The text lines of a page: words on one baseline (within 1 pt), left to right, joined by spaces. */
export function pdfLines(words: readonly PdfWord[], page = 1): string[] {
  const lines: { y: number; words: PdfWord[] }[] = [];
  for (const w of words.filter((x) => x.page === page)) {
    const line = lines.find((l) => Math.abs(l.y - w.yMax) <= 1);
    if (line) line.words.push(w);
    else lines.push({ y: w.yMax, words: [w] });
  }
  return lines
    .sort((a, b) => a.y - b.y)
    .map((l) =>
      l.words
        .sort((a, b) => a.xMin - b.xMin)
        .map((w) => w.text.replace(/\u00a0/g, ' '))
        .join(' '),
    );
}

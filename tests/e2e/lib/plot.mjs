// Small line charts for the benchmarks' artefacts, as standalone SVG (and a
// PNG of it drawn by rsvg-convert where it is installed), with no npm packages.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

const COLOURS = ['#2563eb', '#dc2626', '#16a34a', '#9333ea', '#ea580c', '#0891b2', '#4b5563', '#ca8a04'];
const esc = (s) => String(s).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

/** A tick step of 1, 2 or 5 times a power of ten that gives about five ticks over `span`. */
function tickStep(span) {
  const raw = span / 5 || 1;
  const power = 10 ** Math.floor(Math.log10(raw));
  return [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
}

/**
 * Panels stacked one above the other, sharing the x axis:
 * panels = [{ title, unit, series: [{ name, points: [[x, y], …] }] }].
 */
export function lineChartsSvg({ title, xLabel, panels, width = 720, panelHeight = 200 }) {
  const left = 64, right = 210, top = 56, gap = 46, bottom = 40;
  const plotW = width - left - right;
  const height = top + panels.length * panelHeight + (panels.length - 1) * gap + bottom;
  const xs = panels.flatMap((p) => p.series.flatMap((s) => s.points.map(([x]) => x)));
  const xMin = Math.min(...xs), xMax = Math.max(...xs, xMin + 1);
  const xOf = (x) => left + ((x - xMin) / (xMax - xMin)) * plotW;
  const out = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="sans-serif" font-size="11">`,
    `<rect width="100%" height="100%" fill="#fff"/>`,
    `<text x="${left}" y="20" font-size="14" font-weight="bold">${esc(title)}</text>`,
  ];
  panels.forEach((panel, i) => {
    const y0 = top + i * (panelHeight + gap);
    const ys = panel.series.flatMap((s) => s.points.map(([, y]) => y));
    let yMin = Math.min(0, ...ys), yMax = Math.max(...ys, 1);
    const step = tickStep(yMax - yMin);
    yMin = Math.floor(yMin / step) * step;
    yMax = Math.ceil(yMax / step) * step;
    const yOf = (y) => y0 + panelHeight - ((y - yMin) / (yMax - yMin)) * panelHeight;
    out.push(`<text x="${left}" y="${y0 - 8}" font-weight="bold">${esc(panel.title)} (${esc(panel.unit)})</text>`);
    out.push(`<rect x="${left}" y="${y0}" width="${plotW}" height="${panelHeight}" fill="none" stroke="#9ca3af"/>`);
    for (let y = yMin; y <= yMax + step / 2; y += step) {
      out.push(`<line x1="${left}" x2="${left + plotW}" y1="${yOf(y)}" y2="${yOf(y)}" stroke="#e5e7eb"/>`);
      out.push(`<text x="${left - 6}" y="${yOf(y) + 4}" text-anchor="end">${+y.toFixed(3)}</text>`);
    }
    const xStep = tickStep(xMax - xMin);
    for (let x = Math.ceil(xMin / xStep) * xStep; x <= xMax; x += xStep) {
      out.push(`<text x="${xOf(x)}" y="${y0 + panelHeight + 14}" text-anchor="middle">${+x.toFixed(3)}</text>`);
    }
    panel.series.forEach((s, j) => {
      const colour = COLOURS[j % COLOURS.length];
      const d = s.points.map(([x, y], k) => `${k ? 'L' : 'M'}${xOf(x).toFixed(1)},${yOf(y).toFixed(1)}`).join(' ');
      out.push(`<path d="${d}" fill="none" stroke="${colour}" stroke-width="2"/>`);
      for (const [x, y] of s.points) out.push(`<circle cx="${xOf(x).toFixed(1)}" cy="${yOf(y).toFixed(1)}" r="2.5" fill="${colour}"/>`);
      const ly = y0 + 12 + j * 16;
      out.push(`<line x1="${left + plotW + 12}" x2="${left + plotW + 30}" y1="${ly - 4}" y2="${ly - 4}" stroke="${colour}" stroke-width="2"/>`);
      out.push(`<text x="${left + plotW + 36}" y="${ly}">${esc(s.name)}</text>`);
    });
  });
  out.push(`<text x="${left + plotW / 2}" y="${height - 8}" text-anchor="middle">${esc(xLabel)}</text>`);
  out.push('</svg>');
  return out.join('\n');
}

/** Writes the chart as `<base>.svg` and, where rsvg-convert runs, `<base>.png`; the paths written. */
export function writeChart(base, chart) {
  writeFileSync(`${base}.svg`, lineChartsSvg(chart));
  const png = spawnSync('rsvg-convert', ['-o', `${base}.png`, `${base}.svg`], { encoding: 'utf8' });
  return png.status === 0 ? [`${base}.svg`, `${base}.png`] : [`${base}.svg`];
}

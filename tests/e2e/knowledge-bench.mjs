// Benchmark (not a test) of the knowledge base's PDF upload in the test
// build, signed in against the stand-in: a 300-page PDF of running text,
// chosen through the preset open dialog, read, extracted by pdf.js in its
// worker and listed. Prints, as medians of OVD_BENCH_RUNS uploads (default
// 5), the time from the press on the upload button to the row in the list
// and the longest gap between two animation frames meanwhile, with their
// targets (ratios to the one-line-change floor measured in the same run,
// tests/e2e/lib/frameFloor.mjs: the upload <= 60 x, the gap <= 1.5 x), then
// `pdftotext` on the same file and the ratio of the two.
// Before that it checks that the main chunk of the embedded page holds no
// pdf.js (it is loaded on the first PDF only).
// Run inside a desktop session: scripts/with-desktop node tests/e2e/knowledge-bench.mjs
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { floorLine, lineChangeFloor } from './lib/frameFloor.mjs';
import { enterSignedIn, openKnowledge, knowledgeRows, clickRowButton } from './lib/knowledge.mjs';
import { fakeBrowserEnv, Standin } from './lib/standin.mjs';
import { startChunks } from './lib/startChunks.mjs';
import { binary, Driver, makeHome, waitFor } from './lib/webdriver.mjs';

const runs = Math.max(1, Number(process.env.OVD_BENCH_RUNS ?? 5));
const PAGES = 300;
const NAME = 'bench-300-pages.pdf';
const { PDFDocument, StandardFonts } = createRequire(new URL('../../ui/package.json', import.meta.url))('pdf-lib');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

/**
 * Pages of 40 lines of running text each, as a report has, each page one
 * text object as word processors write it (OVD_BENCH_PDF_LINES=1: one text
 * object a line, as pdf-lib draws separate lines, which pdf.js reads about
 * three times slower).
 */
async function reportPdf() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const words = 'the annual report covers energy use emissions travel suppliers and the measures taken in each quarter'.split(' ');
  for (let p = 0; p < PAGES; p++) {
    const page = doc.addPage([595, 842]);
    const lines = Array.from({ length: 40 }, (_, l) => {
      const line = Array.from({ length: 14 }, (_, w) => words[(p * 7 + l * 3 + w) % words.length]).join(' ');
      return `${p + 1}.${l + 1} ${line}`;
    });
    if (process.env.OVD_BENCH_PDF_LINES === '1') {
      lines.forEach((line, l) => page.drawText(line, { x: 40, y: 800 - 19 * l, size: 10, font }));
    } else {
      page.drawText(lines.join('\n'), { x: 40, y: 800, size: 10, lineHeight: 19, font });
    }
  }
  return doc.save();
}

/** Fails unless the page's start code is free of pdf.js and a chunk of its own holds it. */
function checkMainChunk() {
  const assets = join(resolve(binary, '..'), 'ui-dist', 'assets');
  const files = readdirSync(assets).filter((f) => /\.m?js$/.test(f));
  const start = startChunks(binary);
  // Names pdf.js keeps in its build (class names and messages), none of them ours.
  const markers = ['PDFDocumentProxy', 'PDFPageProxy', 'getTextContent'];
  const holds = (f) => markers.filter((m) => readFileSync(join(assets, f), 'utf8').includes(m));
  const inStart = start.flatMap((c) => holds(c.file));
  const pdf = files.filter((f) => !start.some((c) => c.file === f) && holds(f).length === markers.length);
  if (inStart.length > 0 || pdf.length === 0) throw new Error(`pdf.js in the start code: ${inStart.join(', ')}; in others: ${pdf.join(', ')}`);
  console.log(`start code ${start.map((c) => c.file).join(', ')}: no pdf.js (pdf.js in ${pdf.join(', ')})`);
}

/**
 * Presses the upload button and resolves, in the page, when the row of the
 * PDF is listed: {ms, gapMs} (the longest gap between animation frames).
 */
const timedUpload = (session) =>
  session.executeAsync(
    `const [name, done] = arguments;
     const listed = () => [...document.querySelectorAll('[data-testid="knowledge-row-name"]')].some((n) => n.textContent === name);
     let last = performance.now(), gap = 0, finished = false;
     const frame = (now) => { gap = Math.max(gap, now - last); last = now; if (!finished) requestAnimationFrame(frame); };
     requestAnimationFrame((now) => {
       last = now;
       requestAnimationFrame(frame);
       const t0 = performance.now();
       document.querySelector('[data-testid="knowledge-upload"]').click();
       const poll = () => {
         if (listed()) { finished = true; done({ ms: performance.now() - t0, gapMs: gap }); }
         else if (performance.now() - t0 > 55000) { finished = true; done({ error: document.querySelector('[data-testid="knowledge-message"]')?.textContent ?? 'no row' }); }
         else requestAnimationFrame(poll);
       };
       requestAnimationFrame(poll);
     });`,
    [NAME],
  );

function pdftotextMs(file) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    const r = spawnSync('pdftotext', ['-q', file, '-'], { maxBuffer: 64 << 20 });
    if (r.status !== 0) throw new Error(`pdftotext failed: ${r.stderr}`);
    times.push(performance.now() - t0);
  }
  return median(times);
}

async function main() {
  checkMainChunk();
  const home = makeHome();
  const pdfPath = join(home, NAME);
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(pdfPath, await reportPdf());
  const standin = await Standin.start();
  let driver;
  let session;
  try {
    driver = await Driver.start({
      home,
      keepHome: true,
      env: {
        ...standin.env(),
        ...fakeBrowserEnv(join(home, 'browser.log'), { follow: false }),
        OVD_TEST_DIALOG_ANSWERS: answers,
        LANG: 'en_US.UTF-8',
      },
    });
    session = await driver.newSession();
    await session.cmd('POST', '/timeouts', { script: 60000 });
    await enterSignedIn(session, standin);
    await openKnowledge(session);

    const times = [];
    const gaps = [];
    // One warm-up upload loads pdf.js and starts its first worker.
    for (let run = 0; run <= runs; run++) {
      writeFileSync(answers, JSON.stringify({ open: [[pdfPath]] }));
      const r = await timedUpload(session);
      if (r.error) throw new Error(`the upload failed: ${r.error}`);
      if (run > 0) {
        times.push(r.ms);
        gaps.push(r.gapMs);
      }
      await clickRowButton(session, NAME, 'Delete');
      await waitFor(async () => (await knowledgeRows(session)).length === 0, { what: 'the row deleted' });
    }
    const ours = median(times);
    const theirs = pdftotextMs(pdfPath);
    const floor = await lineChangeFloor(session);
    console.log(floorLine(`PDF upload in the program (${PAGES} pages, ${runs} runs), median`, ours, floor, 60, 58));
    console.log(floorLine('  longest frame gap meanwhile, median', median(gaps), floor, 1.5, 58));
    console.log(`  (worst gap ${Math.max(...gaps).toFixed(0)} ms; a one-line change to its paint, the floor: ${floor.toFixed(1)} ms)`);
    console.log(`  pdftotext on the same file: median ${theirs.toFixed(0)} ms; ratio ours / pdftotext ${(ours / theirs).toFixed(1)}`);
  } finally {
    await session?.close().catch(() => undefined);
    await driver?.stop().catch(() => undefined);
    await standin.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

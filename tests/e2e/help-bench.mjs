// Benchmark (not a test) of help in the test build, signed in on the stand-in,
// printed as plain lines with their targets. Run inside a desktop session:
// scripts/with-desktop node tests/e2e/help-bench.mjs
//   the help centre's two searches through the page's modules and the web
//     view's channel against the same statements as bare plugin:sql|select,
//     over the seeded content (median <= 5 ms, ratio <= 1.2) and over
//     10,000 extra articles (median <= 30 ms): ui/bench/help/entry.ts;
//   F1 (a real key press, xdotool) to the drawer's first painted frame
//     (median <= 1.5 x the floor), from the key event's time stamp, beside
//     the same measure of a one-line change (the web view's own frame floor);
//   "/help" opened from the chat to its painted list of articles (median
//     <= 4.5 x the floor);
//   a demo prompt's copy button on "/help/demo" until the chat input holds
//     the prompt (median <= 9 x the floor), and to its painted frame.
// The frame targets are ratios to that floor (tests/e2e/lib/frameFloor.mjs).
// A painted frame is taken at the second animation frame after the change
// appears in the page: the first runs before that frame's paint.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { goTo, logOut, startSignedIn } from './lib/frame.mjs';
import { floorLine } from './lib/frameFloor.mjs';
import { Standin } from './lib/standin.mjs';
import { binary, Driver, waitFor } from './lib/webdriver.mjs';

const runs = Math.max(5, Number(process.env.OVD_BENCH_HELP_RUNS ?? 21));
const ui = resolve(dirname(fileURLToPath(import.meta.url)), '../../ui');

/** ui/bench/help/entry.ts as one classic script, built with the test build's configuration. */
async function searchBenchScript() {
  const { build } = await import(pathToFileURL(createRequire(join(ui, 'package.json')).resolve('vite')).href);
  const config = readFileSync(join(dirname(binary), 'generated/build-config.json'), 'utf8');
  const out = mkdtempSync(join(tmpdir(), 'ovd-help-bench-'));
  try {
    await build({
      configFile: false,
      root: ui,
      logLevel: 'warn',
      publicDir: false,
      define: { __OVD_BUILD_CONFIG__: config },
      build: {
        lib: { entry: join(ui, 'bench/help/entry.ts'), formats: ['iife'], name: 'ovdHelpBench', fileName: () => 'help-bench.js' },
        outDir: out,
        emptyOutDir: true,
        minify: false,
        target: 'es2022',
      },
    });
    return readFileSync(join(out, 'help-bench.js'), 'utf8');
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const label = (t) => t.padEnd(52);
const line = (text, ms, target, note = '') =>
  console.log(`${label(text)} ${ms.toFixed(2).padStart(8)} ms  (target <= ${target}${note ? `; ${note}` : ''})`);

/**
 * Resolves, in the page, the times from `start` to when `ready()` first holds
 * (the change in the page) and to the second frame after it (painted).
 */
const PAINT_PROBE = `
  window.__ovdPainted = (ready, start) => new Promise((resolve) => {
    const frames = () => {
      const changed = performance.now() - start;
      requestAnimationFrame(() => requestAnimationFrame((t) => resolve({ changed, painted: t - start })));
    };
    if (ready()) return frames();
    const observer = new MutationObserver(() => { if (ready()) { observer.disconnect(); frames(); } });
    observer.observe(document.body, { childList: true, subtree: true });
  });`;

const script = await searchBenchScript();
const standin = await Standin.start();
const driver = await Driver.start({ env: standin.env() });
try {
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 300000 });
  await startSignedIn(session, standin);
  await session.execute(script);
  await session.execute(PAINT_PROBE);

  const search = await driver.request(
    'POST',
    `/session/${session.id}/execute/async`,
    {
      script: `const done = arguments[0];
               window.__ovdHelpSearchBench().then(done, (e) => done({ error: String(e) }));`,
      args: [],
    },
    300000,
  );
  if (search.error) throw new Error(search.error);

  const f1 = [];
  for (let i = 0; i < runs; i++) {
    await goTo(session, i % 2 ? '/lab' : '/chat');
    await session.execute(`
      window.__ovdF1 = null;
      window.addEventListener('keydown', (e) => {
        if (e.key !== 'F1') return;
        window.__ovdPainted(() => document.querySelector('[role="dialog"][aria-modal="true"]'), e.timeStamp)
          .then((ms) => (window.__ovdF1 = ms));
      }, { once: true, capture: true });`);
    execFileSync('xdotool', ['key', 'F1']);
    f1.push(await waitFor(() => session.execute('return window.__ovdF1'), { what: 'the drawer painted' }));
    execFileSync('xdotool', ['key', 'Escape']);
    await waitFor(async () => !(await session.execute('return !!document.querySelector(\'[role="dialog"][aria-modal="true"]\')')), {
      what: 'the drawer closed',
    });
  }

  // The floor: a one-line change of the same page to its painted frame.
  const floor = [];
  for (let i = 0; i < runs; i++) {
    floor.push(
      await session.executeAsync(`
        const done = arguments[0];
        const start = performance.now();
        const mark = document.createElement('span');
        mark.textContent = 'x';
        mark.style.cssText = 'position:fixed;left:0;bottom:0';
        window.__ovdPainted(() => mark.isConnected, start).then((t) => { mark.remove(); done(t.painted); });
        document.body.append(mark);`),
    );
  }

  const open = [];
  for (let i = 0; i < runs; i++) {
    await goTo(session, '/chat');
    open.push(
      await session.executeAsync(`
        const done = arguments[0];
        const start = performance.now();
        window.__ovdPainted(() => document.querySelector('[data-testid="help-view"] section[aria-label] button'), start)
          .then((t) => done(t.painted));
        history.pushState(null, '', '/help');
        dispatchEvent(new PopStateEvent('popstate'));`),
    );
  }
  const copies = [];
  for (let i = 0; i < runs; i++) {
    await goTo(session, '/help/demo');
    await waitFor(() => session.execute('return !!document.querySelector(\'[data-testid="demo-card-m03"] button[title]\')'), {
      what: 'the demo prompts',
    });
    copies.push(
      await session.executeAsync(`
        // The input's value is no change of the document: looked at every frame (an upper bound by a frame).
        const done = arguments[0];
        const start = performance.now();
        const look = () => {
          if (!document.querySelector('[data-testid="chat-input"]')?.value) return requestAnimationFrame(look);
          const changed = performance.now() - start;
          requestAnimationFrame(() => requestAnimationFrame((t) => done({ changed, painted: t - start })));
        };
        document.querySelector('[data-testid="demo-card-m03"] button[title]').click();
        look();`),
    );
  }
  await goTo(session, '/chat');
  await logOut(session);
  await session.close();

  const { seeded, extra } = search;
  for (const [name, f] of [['articles', seeded.articles], ['questions', seeded.faqs]]) {
    line(`search ${name}, seeded content, service`, f.serviceMs, '5.00', `${f.rows} rows`);
    line(`search ${name}, seeded content, bare select`, f.bareMs, '-', `ratio ${(f.serviceMs / f.bareMs).toFixed(2)}, target <= 1.20`);
  }
  line('search articles, 10,000 extra articles, service', extra.serviceMs, '30.00', `${extra.rows} rows`);
  line('search articles, 10,000 extra articles, bare select', extra.bareMs, '-', `ratio ${(extra.serviceMs / extra.bareMs).toFixed(2)}`);
  const lineFloor = median(floor);
  console.log(floorLine(`F1 to the drawer painted (${runs} presses)`, median(f1.map((t) => t.painted)), lineFloor, 1.5, 52));
  // Where the time goes: the drawer is in the page within the key's own task;
  // the rest is the frames the web view paints after it.
  line('F1 to the drawer in the page', median(f1.map((t) => t.changed)), '-');
  line(`a one-line change to its painted frame (floor)`, lineFloor, '-');
  console.log(floorLine(`"/help" to its painted list (${runs} opens)`, median(open), lineFloor, 4.5, 52));
  console.log(floorLine(`demo copy to the chat input holding the text (${runs} copies)`, median(copies.map((t) => t.changed)), lineFloor, 9, 52));
  line('demo copy to the chat input painted', median(copies.map((t) => t.painted)), '-');
} finally {
  await driver.stop();
  await standin.stop();
}

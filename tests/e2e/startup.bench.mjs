// Benchmark (not a test) of the page's start and its frame in the test build
// under WebDriver, against the stand-in, beside the bare window's first
// paint in the same run (build/test/ovd-bench-floor through ovd-first-paint).
// Printed as medians with their targets. Run inside a desktop session:
// scripts/with-desktop node tests/e2e/startup.bench.mjs
//   exec to the sign-in view painted on a fresh profile (target: the floor's
//     first paint + 600 ms) and exec to the chat painted on a signed-in
//     restart against the stand-in answering at once (floor + 900 ms), each
//     over OVD_BENCH_RUNS starts (default 5). The start is the program's
//     process start (/proc), the paint the second animation frame after the
//     view is in the page, in wall-clock time;
//   Ctrl+1..6 (real key presses, xdotool) to the routed view painted, from
//     the key event's time stamp (median <= 1.5 x the one-line-change floor
//     of the same page, tests/e2e/lib/frameFloor.mjs), six rounds of the six;
//   the size of the page's start code as the program embeds it: its largest
//     chunk (<= 2 MB), and all of it.
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { floorLine, lineChangeFloor } from './lib/frameFloor.mjs';
import { Standin } from './lib/standin.mjs';
import { startSignedIn, logOut } from './lib/frame.mjs';
import { startChunks } from './lib/startChunks.mjs';
import { binary, Driver, waitFor, WebDriverError } from './lib/webdriver.mjs';

const runs = Math.max(3, Number(process.env.OVD_BENCH_RUNS ?? 5));
const ROUNDS = 6;
// The frame's digit shortcuts, as ui/shell/shortcuts.ts maps them.
const DIGIT_PATHS = { 1: '/chat', 2: '/lab', 3: '/knowledge', 4: '/analytics', 5: '/dashboard', 6: '/credit-balance' };
/** Per digit, the times of its presses. */
const keyTimes = {};
/** The one-line-change floor of the page the presses were timed in. */
let lineFloor = NaN;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const label = (t) => t.padEnd(56);
const line = (text, value, unit, note) => console.log(`${label(text)} ${value.toFixed(1).padStart(8)} ${unit}  (${note})`);

const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());

/** Wall-clock time (ms since the epoch) at which a process started. */
function processStartEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const uptimeS = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - (uptimeS - startTicks / CLOCK_TICKS) * 1000;
}

/**
 * Resolves, in the page, the wall-clock time of the second animation frame
 * after `selector` first matches (the first runs before that frame's paint).
 */
const paintedAt = (session, selector) =>
  session.executeAsync(
    `const [selector, done] = arguments;
     const painted = () => requestAnimationFrame(() => requestAnimationFrame((t) => done(performance.timeOrigin + t)));
     if (document.querySelector(selector)) return painted();
     const observer = new MutationObserver(() => { if (document.querySelector(selector)) { observer.disconnect(); painted(); } });
     observer.observe(document.documentElement, { childList: true, subtree: true });`,
    [selector],
  );

/** One start of the program in a new session: ms from its exec to `selector` painted. */
async function timedStart(driver, selector) {
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 60000 });
  const [pid] = driver.programPids();
  const started = processStartEpochMs(pid);
  const painted = await paintedAt(session, selector);
  // Where the time goes: until the page's document began loading, and from there until the start-up sequence ended.
  const [origin, firstScreen] = await session.execute(
    "const [m] = performance.getEntriesByName('ovd-first-screen'); return [performance.timeOrigin, m ? m.startTime : null];",
  );
  return { session, ms: painted - started, toPage: origin - started, toFirstScreen: firstScreen };
}

/** The floor's first paint from exec, as scripts/bench.d/10-startup.sh measures it. */
function floorFirstPaint() {
  const tool = join(dirname(binary), 'ovd-first-paint');
  const out = execFileSync(tool, ['--settle', '200', '--', join(dirname(binary), 'ovd-bench-floor')], { encoding: 'utf8' });
  return JSON.parse(out.trim().split('\n').at(-1)).first_paint_ms;
}

const standin = await Standin.start();
try {
  const floor = [];
  const signIn = [];
  const restart = [];
  const parts = { signIn: [], restart: [] };
  // One run: a start on a fresh profile, a sign-in, and a signed-in restart.
  const oneRun = async (last) => {
    const floorMs = floorFirstPaint();
    // A driver of its own: a fresh profile each run.
    const driver = await Driver.start({ env: standin.env() });
    try {
      const first = await timedStart(driver, '[data-testid="onboarding-view"]');
      await startSignedIn(first.session, standin);
      await first.session.close();
      await waitFor(() => driver.programPids().length === 0, { what: 'the program to end' });
      const again = await timedStart(driver, '[data-testid="app-layout"] [data-testid="chat-view"]');
      if (last) {
        await routeKeys(again.session);
        lineFloor = await lineChangeFloor(again.session);
      }
      await logOut(again.session);
      await again.session.close();
      return { floorMs, first, again };
    } finally {
      await driver.stop();
    }
  };
  for (let run = 0; run < runs; run++) {
    let result;
    for (let attempt = 1; !result; attempt++) {
      try {
        result = await oneRun(run === runs - 1);
      } catch (e) {
        // WebKitWebDriver now and then loses a session in the middle of a
        // start ("unknown error" after about 6 s); the run starts again, with
        // the keyring emptied of what a sign-in left in it.
        if (!(e instanceof WebDriverError) || attempt === 3) throw e;
        process.stderr.write(`run ${run + 1}: the driver lost the session (${e.message}); the run starts again\n`);
        // Says 1 when there was nothing to clear.
        spawnSync('secret-tool', ['clear', 'xdg:schema', 'com.orvaco.vendrel.Credential']);
      }
    }
    floor.push(result.floorMs);
    signIn.push(result.first.ms);
    parts.signIn.push(result.first);
    restart.push(result.again.ms);
    parts.restart.push(result.again);
  }
  const chunks = startChunks(binary);
  const floorMs = median(floor);
  console.log(`runs: ${runs}`);
  line('floor: first painted frame', floorMs, 'ms', 'bare window, exec to its first frame');
  line('exec to the sign-in view painted, fresh profile', median(signIn), 'ms', `floor + ${(median(signIn) - floorMs).toFixed(1)}, ratio ${(median(signIn) / floorMs).toFixed(2)}; target <= floor + 600`);
  line('exec to the chat painted, signed-in restart', median(restart), 'ms', `floor + ${(median(restart) - floorMs).toFixed(1)}, ratio ${(median(restart) / floorMs).toFixed(2)}; target <= floor + 900`);
  for (const [name, starts] of Object.entries(parts)) {
    console.log(`${label(`  ${name}: exec to the page's document, its start-up`)} ${median(starts.map((p) => p.toPage)).toFixed(1).padStart(8)} ms, ${median(starts.map((p) => p.toFirstScreen)).toFixed(1)} ms`);
  }
  for (const [key, times] of Object.entries(keyTimes)) console.log(floorLine(`Ctrl+${key} to ${DIGIT_PATHS[key]} painted (${times.length} presses)`, median(times), lineFloor, 1.5, 56));
  console.log(floorLine(`Ctrl+1..6 to the view painted, all presses`, median(Object.values(keyTimes).flat()), lineFloor, 1.5, 56));
  line('  a one-line change of the page to its paint (floor)', lineFloor, 'ms', 'same session');
  const largest = chunks.reduce((a, b) => (b.bytes > a.bytes ? b : a));
  const total = chunks.reduce((sum, c) => sum + c.bytes, 0) / 1_000_000;
  line(`page start code: its largest chunk ${largest.file}`, largest.bytes / 1_000_000, 'MB', 'target <= 2 MB');
  line(`page start code: all ${chunks.length} chunks`, total, 'MB', chunks.map((c) => c.file).join(', '));
} finally {
  await standin.stop();
}

/** Ctrl+1..6 in turn, ROUNDS times, each timed to its view painted; the first round loads the lazy views and is not counted. */
async function routeKeys(session) {
  for (let round = 0; round <= ROUNDS; round++) {
    for (const key of ['2', '3', '4', '5', '6', '1']) {
      await session.execute(
        `const [path] = arguments;
         window.__ovdKey = null;
         // The digits are no shortcut while the focus is in text entry (the chat input).
         document.activeElement?.blur();
         const main = document.querySelector('main[data-testid="view"]');
         const before = main.firstElementChild;
         window.addEventListener('keydown', (e) => {
           const start = e.timeStamp;
           const ready = () => location.pathname === path && main.firstElementChild && main.firstElementChild !== before;
           const painted = () => requestAnimationFrame(() => requestAnimationFrame((t) => (window.__ovdKey = t - start)));
           if (ready()) return painted();
           const observer = new MutationObserver(() => { if (ready()) { observer.disconnect(); painted(); } });
           observer.observe(main, { childList: true, subtree: true });
         }, { once: true, capture: true });`,
        [DIGIT_PATHS[key]],
      );
      execFileSync('xdotool', ['key', `ctrl+${key}`]);
      const ms = await waitFor(() => session.execute('return window.__ovdKey'), { what: `Ctrl+${key} painted` });
      if (round > 0) (keyTimes[key] ??= []).push(ms);
    }
  }
}

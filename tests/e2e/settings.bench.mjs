// Benchmark (not a test) of a language change in the real program, on the
// settings page's appearance tab: from the change of the language list to
// just after the first frame painted in the new language (a task queued in
// that frame's animation callback runs once the frame is painted), timed in
// the page. Median of OVD_BENCH_RUNS changes (default 21), printed with its
// target, a ratio to the one-line-change floor of the same page in the
// same run (tests/e2e/lib/frameFloor.mjs: <= 3 x). Run inside a desktop session:
// scripts/with-desktop node tests/e2e/settings.bench.mjs
import { floorLine, lineChangeFloor } from './lib/frameFloor.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver } from './lib/webdriver.mjs';

const runs = Math.max(3, Number(process.env.OVD_BENCH_RUNS ?? 21));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const standin = await Standin.start();
const driver = await Driver.start({ env: standin.env() });
try {
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 120000 });
  await session.waitForTestId('db-ready', 30000);
  await standin.signIn(session);
  await session.execute(
    `localStorage.setItem('ovd-settings', JSON.stringify({ state: { isConnectedToOrvaco: true, welcomeCompleted: true }, version: 5 }));`,
  );
  await session.navigate('ovd://localhost/settings?tab=appearance');
  await session.waitForTestId('db-ready', 30000);
  const result = await session.executeAsync(
    `const [runs, done] = arguments;
     const frames = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
     const until = async (test) => { for (;;) { if (test()) return; await new Promise((r) => setTimeout(r, 0)); } };
     (async () => {
       const list = () => document.querySelector('[data-testid="appearance-language"]');
       const heading = () => document.querySelector('[data-testid="appearance-tab"] h2')?.textContent;
       await until(() => list() && window.__ovdTest);
       const choose = (language) => {
         const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
         setter.call(list(), language);
         list().dispatchEvent(new Event('change', { bubbles: true }));
       };
       const times = [];
       for (let i = 0; i < runs + 2; i++) {
         const language = i % 2 ? 'en' : 'nb';
         const before = heading();
         const t0 = performance.now();
         choose(language);
         await until(() => document.documentElement.lang === (language === 'nb' ? 'no' : 'en') && heading() !== before);
         await frames();
         times.push(performance.now() - t0);
         await frames();
       }
       return { times: times.slice(2) };
     })().then(done, (e) => done({ error: String(e) }));`,
    [runs],
  );
  if (result.error) throw new Error(result.error);
  const floor = await lineChangeFloor(session);
  await session.close();
  console.log(floorLine('language change on the appearance tab to its painted frame', median(result.times), floor, 3, 60));
  console.log(`${'  a one-line change of that page to its paint (floor)'.padEnd(60)} ${floor.toFixed(1).padStart(8)} ms`);
} finally {
  await driver.stop();
  await standin.stop();
}

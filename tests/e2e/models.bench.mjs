// Benchmark (not a test) of the model lists in the real program with 2,000
// models from the stand-in: opening the model picker to its painted list,
// and one search keystroke in the models tab to the painted result, each
// timed in the page from the event to just after the first frame painted
// with the changed list (a task queued in that frame's animation callback
// runs once the frame is painted). Both lists render only the rows
// near their visible part. Medians of OVD_BENCH_RUNS runs
// (default 15), printed with their targets: ratios to the one-line-change
// floor of the same page in the same run (tests/e2e/lib/frameFloor.mjs;
// the picker <= 4.5 x, a keystroke <= 1.5 x). Run inside a desktop session:
// scripts/with-desktop node tests/e2e/models.bench.mjs
import { bigCatalogue } from './lib/catalogue.mjs';
import { floorLine } from './lib/frameFloor.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver } from './lib/webdriver.mjs';

const runs = Math.max(3, Number(process.env.OVD_BENCH_RUNS ?? 15));
const MODELS = 2000;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const standin = await Standin.start();
const driver = await Driver.start({ env: standin.env() });
try {
  await standin.seed({ catalogue: { bootstrap: bigCatalogue(MODELS) } });
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 120000 });
  await session.waitForTestId('db-ready', 30000);
  await standin.signIn({
    storeCredential: (key, value) => session.invoke('store_credential', { key, value }),
    setItem: (key, value) => session.execute('localStorage.setItem(arguments[0], arguments[1])', [key, value]),
  });
  await session.execute(
    `localStorage.setItem('ovd-settings', JSON.stringify({ state: { isConnectedToOrvaco: true, welcomeCompleted: true }, version: 5 }));`,
  );

  // Both timings run in the page: the event, then the paint of the first frame that shows the change.
  const timing = `
    const frames = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const until = async (test) => { for (;;) { if (test()) return; await new Promise((r) => setTimeout(r, 0)); } };`;

  await session.navigate('ovd://localhost/chat');
  await session.waitForTestId('db-ready', 30000);
  await session.execute('window.__ovdTest.settings.setState({ creditBalance: 25 });');
  const picker = await session.executeAsync(
    `const [runs, models, done] = arguments; ${timing}
     (async () => {
       const button = () => document.querySelector('[data-testid="model-picker-button"]');
       const rows = () => document.querySelectorAll('[data-testid^="model-row-"]').length;
       // The list renders the rows near its visible part; its height stands for all of them.
       const listed = () => Math.round((document.querySelector('[data-testid="model-picker-rows"]')?.scrollHeight ?? 0) / 52);
       await until(() => button() && !button().disabled && window.__ovdTest);
       const times = [];
       for (let i = 0; i < runs + 2; i++) {
         const t0 = performance.now();
         button().click();
         await until(() => rows() > 0 && listed() >= models - models / 10);
         await frames();
         times.push(performance.now() - t0);
         document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
         await until(() => rows() === 0);
         await frames();
       }
       return { times: times.slice(2), rows: models };
     })().then(done, (e) => done({ error: String(e) }));`,
    [runs, MODELS],
  );
  if (picker.error) throw new Error(picker.error);

  await session.navigate('ovd://localhost/settings?tab=models');
  await session.waitForTestId('db-ready', 30000);
  const search = await session.executeAsync(
    `const [runs, done] = arguments; ${timing}
     (async () => {
       const field = () => document.querySelector('[data-testid="models-tab-search"]');
       // The list renders the rows near its visible part; its height stands for all of them.
       const rows = () => Math.round((document.querySelector('[data-testid="models-tab-list"]')?.scrollHeight ?? 0) / 76);
       await until(() => field() && rows() > 0);
       const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
       const type = (text) => { setter.call(field(), text); field().dispatchEvent(new Event('input', { bubbles: true })); };
       await until(() => rows() > 1000);
       const all = rows();
       const times = [];
       for (let i = 0; i < runs + 2; i++) {
         const t0 = performance.now();
         type('Model 1' + (i % 10));
         await until(() => rows() < all);
         await frames();
         times.push(performance.now() - t0);
         type('');
         await until(() => rows() === all);
         await frames();
       }
       // The floor: a one-line change of the same page to its painted frame.
       const floor = [];
       for (let i = 0; i < runs + 2; i++) {
         const t0 = performance.now();
         const mark = document.createElement('span');
         mark.textContent = String(i);
         mark.style.cssText = 'position:fixed;left:0;bottom:0';
         document.body.append(mark);
         await until(() => mark.isConnected);
         await frames();
         floor.push(performance.now() - t0);
         mark.remove();
         await frames();
       }
       return { times: times.slice(2), all, floor: floor.slice(2) };
     })().then(done, (e) => done({ error: String(e) }));`,
    [runs],
  );
  if (search.error) throw new Error(search.error);
  await session.close();

  const label = (t) => t.padEnd(52);
  const floor = median(search.floor);
  console.log('Each target is a ratio to the one-line-change floor of the same page in the same run.');
  console.log(floorLine(`model picker opened to its painted list (${MODELS} models)`, median(picker.times), floor, 4.5, 52));
  console.log(floorLine(`models tab: one search keystroke painted (${search.all} rows)`, median(search.times), floor, 1.5, 52));
  console.log(`${label('  a one-line change of that page to its paint (floor)')} ${floor.toFixed(1).padStart(8)} ms`);
} finally {
  await driver.stop();
  await standin.stop();
}

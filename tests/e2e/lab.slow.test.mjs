// The lab in the real program, signed in against the stand-in, whose proxy
// computes each turn (token, billing and memory headers, the bypass, a
// memory per session): all nine definitions run from the view in real time
// with their texts, the log growing while a test runs, failures that end in
// their text with the log kept and the run stored, Cancel during a pause and
// during a slow turn, a run that outlives the view, the export through the
// preset save dialog, the history, and a logout that stops a run.
// Screenshots of each state in both languages go to
// build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { click, logOut } from './lib/frame.mjs';
import { saveScreen, useLanguage, useTheme } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { go, signInProgram, textOf } from './lib/usageSession.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
/** The longest run (fifty turns and 45 s of pauses), with room for a loaded machine. */
const RUN_TIMEOUT_MS = 180_000;

const dir = mkdtempSync(join(tmpdir(), 'ovd-lab-e2e-'));
const answersFile = join(dir, 'dialog-answers.json');

let standin;
let driver;
let session;

const lab = () => session.execute('const s = window.__ovdTest.lab.store.getState(); return { isRunning: s.isRunning, output: s.output, runTestId: s.runTestId, outcome: s.outcome };');
const exists = (selector) => session.execute('return !!document.querySelector(arguments[0])', [selector]);
const proxyTurns = () => standin.requests(CHAT);

/** Until the lab shows its page (not the loader), with `id` chosen when given. */
async function labShown(id) {
  await waitFor(
    async () => {
      const shown = await session.execute('return document.querySelector(\'[data-testid="lab-picker"]\')?.dataset.testId ?? null');
      return shown !== null && (id === undefined || shown === id);
    },
    { what: `the lab showing ${id ?? 'a test'}` },
  );
}

async function selectTest(id) {
  await labShown();
  await click(session, '[data-testid="lab-picker"]');
  await click(session, `[data-testid="lab-picker-entry"][data-test-id="${id}"]`);
  await labShown(id);
}

/** Clicks Run on the shown test. */
async function startRun() {
  await click(session, '[data-testid="lab-run"]');
  assert.equal((await lab()).isRunning, true);
}

/** Until the held run has its outcome; what the view shows then. */
async function finished() {
  await waitFor(async () => {
    const s = await lab();
    return !s.isRunning && s.outcome !== null;
  }, { timeout: RUN_TIMEOUT_MS, interval: 250, what: 'the run to end' });
  await session.waitForTestId('lab-status');
  return {
    ok: await session.execute('return document.querySelector(\'[data-testid="lab-status"]\').dataset.ok === "true"'),
    status: await textOf(session, '[data-testid="lab-status"]'),
    verdict: await session.execute('return document.querySelector(\'[data-testid="lab-verdict"] span:last-child\')?.textContent ?? null'),
    output: await textOf(session, '[data-testid="lab-output"]'),
  };
}

async function run(id) {
  await selectTest(id);
  await startRun();
  return finished();
}

/**
 * Screenshots of the lab as it is now, <name>-<en|nb>-<theme>.png; after
 * each switch (the page reloads its definitions) `prepare` restores what the
 * screen shows. Ends in English and dark.
 */
async function labScreens(name, { themes = ['dark', 'light'], prepare = async () => undefined } = {}) {
  for (const theme of themes) {
    await useTheme(session, theme);
    for (const language of ['en', 'nb']) {
      await useLanguage(session, language);
      await labShown();
      await prepare();
      await saveScreen(session, `${name}-${language}-${theme}`);
    }
  }
  await useLanguage(session, 'en');
  await useTheme(session, 'dark');
  await labShown();
}

const storedRuns = async (testId) => {
  const r = await session.invoke('plugin:sql|select', {
    db: 'sqlite:ovd.db',
    query: 'SELECT result_json, user_id FROM lab_results WHERE test_type = $1 ORDER BY run_at',
    values: [testId],
  });
  assert.equal(r.ok, true, r.error);
  return r.value.map((row) => ({ ...JSON.parse(row.result_json), userId: row.user_id }));
};

before(async () => {
  writeFileSync(answersFile, JSON.stringify({ save: [], message: [] }));
  standin = await Standin.start();
  await standin.proxyTurns();
  driver = await Driver.start({ env: { ...standin.env(), OVD_TEST_DIALOG_ANSWERS: answersFile } });
  session = await driver.newSession();
  await signInProgram(session, standin);
  await go(session, '/lab', 'lab-view');
  await labShown();
});
after(async () => {
  await session?.close().catch(() => undefined);
  await driver?.stop();
  await standin?.stop();
  rmSync(dir, { recursive: true, force: true });
});

describe('the lab in the program', () => {
  it('opens on compression-savings with the nine definitions, the cost, the model list and the sources', async () => {
    await labShown('compression-savings');
    assert.match(await textOf(session, '[data-testid="lab-cost"]'), /^Estimated cost: ~\$0\.020000 — Worst case before compression/);
    await labScreens('lab-idle');
    await click(session, '[data-testid="lab-picker"]');
    const ids = await session.execute('return [...document.querySelectorAll(\'[data-testid="lab-picker-entry"]\')].map((e) => e.dataset.testId)');
    assert.deepEqual(ids.slice(0, 7), [
      'compression-savings', 'o1-token-bounded', 'memory-bounds-proof', 'first-turn-billing', 'ab-cost-savings',
      'trelm-health-check', 'cross-session-isolation',
    ]);
    assert.deepEqual([...ids.slice(7)].sort(), ['recall-accuracy', 'token-estimate']);
    await saveScreen(session, 'lab-picker-open-en-dark');
    await click(session, '[data-testid="lab-picker"]');

    const openModels = async () => {
      if (!(await exists('[data-testid="lab-model-list"]'))) await click(session, '[data-testid="lab-model-override"]');
      await session.waitForTestId('lab-model-list');
    };
    await openModels();
    const rows = await session.execute('return [...document.querySelectorAll(\'[data-testid="lab-model-list"] [role="option"]\')].map((o) => o.textContent)');
    assert.equal(rows[0], 'Automatic');
    assert.equal(rows[1], 'PROVIDER     MODEL                            INPUT/1K  OUTPUT/1K');
    assert.ok(rows.length > 3, 'the catalogue’s models are listed');
    for (const row of rows.slice(2)) assert.equal(row.length, 65, row);
    await labScreens('lab-model-list', { prepare: openModels });
    if (await exists('[data-testid="lab-model-list"]')) await click(session, '[data-testid="lab-model-override"]');

    for (const tab of ['test', 'helpers', 'types']) {
      const openTab = async () => {
        if (!(await exists('[data-testid="lab-source"]'))) await click(session, '[data-testid="lab-source-toggle"]');
        await click(session, `[data-testid="lab-source-tab-${tab}"]`);
        await session.execute('document.querySelector(\'[data-testid="lab-source"]\').scrollIntoView()');
      };
      await openTab();
      const first = await textOf(session, '[data-testid="lab-source-text"]');
      assert.match(first, { test: /^\/\/ compression-savings:/, helpers: /^\/\/ What every built-in lab test shares/, types: /^\/\/ The records a built-in lab test/ }[tab]);
      await labScreens(`lab-source-${tab}`, { themes: ['dark'], prepare: openTab });
    }
    await click(session, '[data-testid="lab-source-toggle"]');
    assert.equal(await exists('[data-testid="lab-source"]'), false);
    await session.execute('document.querySelector(\'[data-testid="lab-view"]\').scrollTop = 0');
  });

  it('runs compression-savings with its log growing on screen, then passes with chart, metrics and a stored run', async () => {
    await selectTest('compression-savings');
    await startRun();
    const seen = new Set();
    await waitFor(async () => {
      const s = await lab();
      if (s.isRunning) seen.add(s.output.split('\n').length);
      return seen.size >= 3 || !s.isRunning;
    }, { interval: 100, timeout: 30_000, what: 'the log growing' });
    assert.ok(seen.size >= 3, `the log grew: ${[...seen]}`);
    const result = await finished();
    assert.equal(result.ok, true);
    assert.match(result.status, /^Passed· \d+\.\d\ds$/);
    assert.match(result.verdict, /^OK — late-turn compression averaged \d+\.\d% across 10 turns$/);
    assert.match(result.output, /^Endpoint: https:\/\/proxy\.orvaco\.test\nModel: {4}\S+\nTurns: {4}10\n\nTurn \| Original/);
    assert.match(result.output, /Late-turn average: {2}\d+\.\d% \(turns 6–10\)$/);
    assert.equal(await session.execute('return document.querySelectorAll(\'[data-testid="lab-chart"] .recharts-line\').length'), 2);
    assert.ok(await exists('[data-testid="lab-metrics"]'));
    await labScreens('lab-passed', {
      prepare: () => session.execute('document.querySelector(\'[data-testid="lab-verdict"]\').scrollIntoView()'),
    });
    const [stored] = await storedRuns('compression-savings');
    assert.equal(stored.ok, true);
    assert.equal(stored.output, (await lab()).output);
    assert.ok(stored.userId, 'stored for the signed-in user');
  });

  it('runs the other eight definitions against the proxy with their texts', async () => {
    // The second spelling of the proxy's headers for this one.
    await standin.proxyTurns({ spelling: 'second' });
    let r = await run('o1-token-bounded');
    assert.equal(r.ok, true, r.verdict);
    assert.match(r.verdict, /^O\(1\) CONFIRMED — compressed tokens stayed within \d\.\d\d× while raw history grew \d+\.\d\d×$/);
    assert.match(r.output, /^=== O\(1\) Proof via proxy\.orvaco\.test ===/);

    await standin.proxyTurns();
    await selectTest('memory-bounds-proof');
    await startRun();
    // Fifty turns: time for the screenshots of a run going on.
    await waitFor(async () => /\n {2}10 \|/.test((await lab()).output), { timeout: 60_000, what: 'ten turns' });
    // A long run says where it is: the turn out of the fifty, and the time so far.
    assert.match(await textOf(session, '[data-testid="lab-progress"]'), /^Turn ([1-4]\d|50) of 50 · Elapsed: (\d+s|\d+:\d\d)$/);
    await labScreens('lab-running', {
      prepare: () => session.execute('document.querySelector(\'[data-testid="lab-output"]\').scrollIntoView()'),
    });
    r = await finished();
    assert.equal(r.ok, true, r.verdict);
    assert.match(r.verdict, /^Bounds CONFIRMED — oracle index 1\.\d\d×, pinned facts 1\.\d\d×, memory KB 1\.\d\d× \(≤1\.5× threshold\)$/);
    assert.equal(await session.execute('return document.querySelectorAll(\'[data-testid="lab-chart"] .recharts-line\').length'), 3);

    r = await run('first-turn-billing');
    assert.equal(r.verdict, 'Billing pipeline fired from turn 1 with a clean 60/40 split');
    assert.match(r.output, /All billing invariants OK\.$/);

    r = await run('ab-cost-savings');
    assert.equal(r.ok, true, r.verdict);
    assert.match(r.verdict, /^TRELM saved \$0\.\d{8} \(\d+\.\d%\) on this 8-turn run$/);
    assert.match(r.output, /--- Run B: TRELM bypassed \(X-Orva-Bypass: true\) ---/);
    assert.match(r.output, /ms \(bypassed\)\n/);
    const bypassed = (await proxyTurns()).filter((t) => t.headers['x-orva-bypass'] === 'true');
    assert.equal(bypassed.length, 8);

    r = await run('trelm-health-check');
    assert.equal(r.ok, true);
    assert.equal(r.verdict, null, 'the probe has no verdict');
    assert.match(r.output, /^TRELM health-check\nendpoint: https:\/\/proxy\.orvaco\.test\nhasToken: true\n\nGET https:\/\/proxy\.orvaco\.test\/health\n {2}status: 200\n/);
    assert.match(r.output, /\nGET https:\/\/proxy\.orvaco\.test\n {2}status: 200\n/);
    assert.match(r.output, /x-orva-service: standin/i);

    r = await run('cross-session-isolation');
    assert.equal(r.verdict, 'Sessions are isolated — secret did not leak from A to B');
    const sessions = (await proxyTurns()).slice(-3).map((t) => t.headers['x-orva-session']);
    assert.match(sessions[0], /^lab-iso-A-\d+$/);
    assert.equal(sessions[1], sessions[0]);
    assert.match(sessions[2], /^lab-iso-B-\d+$/);

    // A memory that keeps six of the eight facts: exactly the threshold.
    await standin.proxyTurns({ memory_limit: 6 });
    r = await run('recall-accuracy');
    assert.equal(r.ok, true, r.verdict);
    assert.equal(r.verdict, 'OK — 6/8 facts recalled (75.0%)');
    assert.match(r.output, /✓ Q6: "When is our SOC 2 audit\?\.\.\." → expected one of \[january 15\|jan 15\|2027\]/);
    assert.match(r.output, /✗ Q7: /);

    await standin.proxyTurns();
    const requests = (await proxyTurns()).length;
    r = await run('token-estimate');
    assert.equal(r.ok, true);
    assert.match(r.output, /^Token & cost estimate \(sample prompt, 957 chars\)\n\nRaw input tokens \(approx\): {7}240\n/);
    assert.match(r.output, /Cost across available models \(input only, USD\):\n {2}\S/);
    assert.equal((await proxyTurns()).length, requests, 'the estimate sends nothing');
  });

  it('ends each failure in its text, keeps the log and stores the run', async () => {
    await standin.proxyTurns({ sessions: 'shared' });
    let r = await run('cross-session-isolation');
    assert.equal(r.ok, false);
    assert.equal(r.verdict, 'LEAK — session B reproduced the secret planted in session A');
    assert.match(r.output, /LEAK DETECTED — session B reproduced the planted secret "[a-z]+-[a-z]+-\d{4}"$/);
    await labScreens('lab-failed', {
      prepare: () => session.execute('document.querySelector(\'[data-testid="lab-verdict"]\').scrollIntoView()'),
    });

    await standin.proxyTurns();
    await standin.script(CHAT, { status: 429, json: { error: { message: 'rate limited', type: 'rate_limit' } } });
    r = await run('first-turn-billing');
    assert.equal(r.ok, false);
    assert.match(r.status, /^Failed/);
    assert.equal(r.verdict, 'HTTP 429: {"error":{"message":"rate limited","type":"rate_limit"}}');
    assert.match(r.output, /Sending one fresh chat turn\.\.\.\n\nERROR: HTTP 429: /);
    const stored = await storedRuns('first-turn-billing');
    assert.deepEqual(stored.map((s) => s.ok), [true, false]);
    assert.equal(stored[1].output, (await lab()).output);
  });

  it('exports the run through the save dialog', async () => {
    const target = join(dir, 'failed-run.json');
    writeFileSync(answersFile, JSON.stringify({ save: [target], message: [] }));
    await click(session, '[data-testid="lab-export"]');
    await waitFor(async () => {
      try {
        return JSON.parse(readFileSync(target, 'utf8')).testId === 'first-turn-billing';
      } catch {
        return false;
      }
    }, { what: 'the exported file' });
    const text = readFileSync(target, 'utf8');
    const file = JSON.parse(text);
    assert.deepEqual(Object.keys(file), ['testId', 'testName', 'runAt', 'ok', 'verdict', 'durationMs', 'metrics', 'chart', 'output']);
    assert.equal(file.testName, 'First-turn billing integrity');
    assert.equal(file.ok, false);
    assert.match(file.verdict, /^HTTP 429: /);
    assert.ok(text.startsWith('{\n  "testId": "first-turn-billing",\n'), 'two spaces deep');
    const [save] = JSON.parse(readFileSync(answersFile, 'utf8')).calls;
    assert.match(save.args.options.defaultPath, new RegExp(`^lab-first-turn-billing-${Date.parse(file.runAt)}\\.json$`));
    assert.deepEqual(save.args.options.filters, [{ name: 'JSON', extensions: ['json'] }]);
  });

  it('keeps a run going while the user is elsewhere; Cancel during a pause ends it at once; the history shows it', async () => {
    await selectTest('compression-savings');
    const runsBefore = (await proxyTurns()).length;
    await startRun();
    await waitFor(async () => /\n {3}1 \|/.test((await lab()).output), { what: 'the first turn' });
    await go(session, '/chat', 'chat-view');
    await go(session, '/lab', 'lab-view');
    await labShown('compression-savings');
    assert.ok(await exists('[data-testid="lab-running"]'), 'the view opened again shows the run');
    await waitFor(async () => /\n {3}2 \|/.test((await lab()).output), { interval: 20, what: 'the second turn, logged before its pause' });
    await click(session, '[data-testid="lab-cancel"]');
    const sent = (await proxyTurns()).length;
    const r = await finished();
    assert.equal(r.ok, false);
    assert.match(r.verdict, /^Below threshold — late-turn compression/);
    // Every request sent has its row, and none follows the cancel.
    assert.equal(r.output.match(/^ {3}\d \|/gm).length, sent - runsBefore);
    assert.equal((await proxyTurns()).length, sent, 'no request after the cancel');
    await waitFor(async () => (await session.execute('return document.querySelectorAll(\'[data-testid="lab-history-row"]\').length')) === 2, {
      what: 'two runs in the history',
    });
    const oks = await session.execute('return [...document.querySelectorAll(\'[data-testid="lab-history-row"]\')].map((r) => r.dataset.ok)');
    assert.deepEqual(oks, ['false', 'true'], 'newest first');
  });

  it('lets a slow turn answer after Cancel, then sends nothing more', async () => {
    await standin.script(CHAT, [{ pass: true }, { pass: true, delay_ms: 4000 }]);
    await selectTest('compression-savings');
    const before = (await proxyTurns()).length;
    await startRun();
    await waitFor(async () => (await proxyTurns()).length === before + 2, { what: 'the slow second turn sent' });
    await click(session, '[data-testid="lab-cancel"]');
    assert.equal((await lab()).isRunning, true, 'the turn in flight is waited for');
    const r = await finished();
    assert.match(r.output, /\n {3}2 \|/, 'the slow turn’s answer is logged');
    assert.doesNotMatch(r.output, /\n {3}3 \|/);
    assert.equal((await proxyTurns()).length, before + 2);
  });

  it('stops a run at logout: no request after it, and the run is kept', async () => {
    await selectTest('o1-token-bounded');
    const before = (await storedRuns('o1-token-bounded')).length;
    await startRun();
    await waitFor(async () => /\n {3}1 \|/.test((await lab()).output), { what: 'the first turn' });
    await logOut(session);
    const sent = (await proxyTurns()).length;
    assert.deepEqual(await lab(), { isRunning: false, output: '', runTestId: null, outcome: null });
    await waitFor(async () => (await storedRuns('o1-token-bounded')).length === before + 1, { what: 'the stopped run stored' });
    assert.equal((await proxyTurns()).length, sent, 'no request after the logout');
  });
});

// Benchmark (not a test): an hour (or OVD_SOAK_MINUTES, default 10) of the
// test build used as a person uses it, against the stand-in, with the
// program's memory and handles read every minute. Run inside a desktop
// session: scripts/with-desktop node tests/e2e/soak.bench.mjs
//   The use, in a loop until the time is up: a chat turn typed into one of
//   20 conversations in turn (streamed answers of a few hundred words, some
//   with a code block; every fifth turn fails with an error status or is
//   stopped while it streams), then one view in turn: the dashboard,
//   analytics, green AI, the knowledge base with a document uploaded and
//   deleted, the climate report saved as a PDF, the request log, the lab
//   with its health check run, help; the quick-chat window is shown and
//   hidden every fourth turn.
//   Every minute, after 10 s without use (the engine's deferred garbage
//   collection runs in them), from /proc: PSS, RSS and USS (its own pages:
//   the share of the libraries in PSS changes as other programs that map
//   them come and go) of the program's whole process tree, and each process's open descriptors and threads; the database's
//   and its WAL's sizes; the page's JS heap where the engine offers
//   performance.memory (WebKitGTK does not: the web process's PSS, which
//   holds it, is in the table), and the elements in the main window's page.
//   Printed as a table with the verdicts; the table, its figures as JSON
//   and a plot (SVG, and PNG where rsvg-convert draws one) are written to
//   build/test/artefacts/soak-<minutes>min.*.
//   Verdicts: the tree's PSS grows by at most 10 % from minute 10 (the
//   half-way minute in runs shorter than 20 minutes) to the end, each point
//   the median of three readings around it (the last three at the end); no process's descriptor or
//   thread count only grows from that minute on (never falls and rises in
//   more than half the minutes); the WAL stays within SQLite's
//   auto-checkpoint of 1,000 pages (and a tenth for the commit that passes
//   it), or stops growing after that minute.
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ENTER, inputFree, typeInChat } from './lib/chat.mjs';
import { click, openQuickChatWindow, pressAltL, signedInSession } from './lib/frame.mjs';
import { clickRowButton, knowledgeRows } from './lib/knowledge.mjs';
import { writeChart } from './lib/plot.mjs';
import { readProcessTree } from './lib/processTree.mjs';
import { Standin } from './lib/standin.mjs';
import { go, seededEntries, signInProgram } from './lib/usageSession.mjs';
import { Driver, makeHome, waitFor } from './lib/webdriver.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// `--report <soak-N.json>` prints and writes the table, the verdicts and the plot of a run again.
const reportOnly = process.argv[2] === '--report' ? JSON.parse(readFileSync(process.argv[3], 'utf8')) : null;
const minutes = reportOnly?.minutes ?? Math.max(2, Number(process.env.OVD_SOAK_MINUTES ?? 10));
const artefacts = join(root, 'build/test/artefacts');
const CHAT = 'POST proxy /v1/chat/completions';
const CONVERSATIONS = 20;
const REFERENCE_MINUTE = minutes >= 20 ? 10 : Math.floor(minutes / 2);
const GROWTH_LIMIT = 0.1;
const AUTO_CHECKPOINT_PAGES = 1000;
/**
 * Use pauses this long before each reading: the engine collects its garbage
 * and returns freed pages some seconds after the last use, so a reading in
 * the middle of a turn says more of when that ran than of what is kept.
 */
const IDLE_MS = 10000;

let samples = [];
/** The database's page size, from its header once it has one. */
let pageSize = 4096;
let pageSizeRead = false;
let turns = 0;
let failures = 0;
let actionsDone = {};
let actionErrors = [];

if (reportOnly) ({ samples, turns, failures, actionsDone = {}, actionErrors = [], pageSize = 4096 } = reportOnly);
else await soak();
report();

/** The use itself, with a reading every minute into `samples`. */
async function soak() {
  const home = makeHome();
  const answersFile = join(home, 'dialog-answers.json');
  const work = join(home, 'soak-files');
  mkdirSync(work, { recursive: true });
  writeFileSync(answersFile, '{}');
  const knowledgeFile = join(work, 'soak-notes.md');
  writeFileSync(knowledgeFile, '# Team notes\n\n' + 'The quarterly plan keeps travel flat and moves the spare budget to training.\n'.repeat(200));

  const sentence = [
    'The plan keeps the same shape as last quarter, with travel cut by a tenth and the spare money moved to training.',
    'Each team lead brings the figures for their own budget line and the list of open questions to the review on Friday.',
    'Where a line is over by more than five percent, the owner writes two sentences on why and what changes next month.',
    'The finance desk checks the totals against the ledger before the summary goes to the board.',
  ];
  const CODE = '\n\n```python\ndef quarter_total(lines):\n    return sum(l.amount for l in lines if l.quarter == 3)\n\nprint(quarter_total(ledger))\n```\n\n';
  /** A reply of a few hundred words in word-sized chunks, every third one with a code block. */
  function reply(turn) {
    const words = 150 + ((turn * 97) % 350);
    const text = [];
    for (let i = 0; text.join(' ').split(' ').length < words; i++) text.push(sentence[(turn + i) % sentence.length]);
    let body = text.join(' ');
    if (turn % 3 === 0) body = body.slice(0, body.length >> 1) + CODE + body.slice(body.length >> 1);
    const pieces = body.match(/\S+\s*/g);
    return { pieces: pieces.map((text) => ({ text })), gap_ms: 8 };
  }

  const dbFiles = () => {
    const find = (dir) => {
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) {
          const found = find(path);
          if (found) return found;
        } else if (entry.name === 'ovd.db') return path;
      }
      return null;
    };
    return find(join(home, 'config'));
  };
  const sizeOf = (path) => (path && existsSync(path) ? statSync(path).size : 0);

  const standin = await Standin.start();
  const driver = await Driver.start({ env: { ...standin.env(), OVD_TEST_DIALOG_ANSWERS: answersFile }, home, keepHome: true });
  try {
    await standin.seedUsage({ entries: seededEntries() });
    const session = await signedInSession(driver, (s) => signInProgram(s, standin));
    const [programPid] = driver.programPids();
    const hasHeap = await session.execute('return typeof performance.memory?.usedJSHeapSize === "number"');
    let heapMb = null;
    let domNodes = null;
    let dbPath = null;

    const started = Date.now();
    const elapsedMin = () => (Date.now() - started) / 60000;
    const sample = () => {
      dbPath ??= dbFiles();
      if (dbPath && !pageSizeRead && sizeOf(dbPath) >= 100) {
        // Bytes 16-17 of the header; 1 stands for 65,536.
        const size = readFileSync(dbPath).readUInt16BE(16);
        pageSize = size === 1 ? 65536 : size;
        pageSizeRead = true;
      }
      const processes = readProcessTree(programPid);
      samples.push({
        minute: elapsedMin(),
        pssKb: processes.reduce((s, p) => s + p.pssKb, 0),
        rssKb: processes.reduce((s, p) => s + p.rssKb, 0),
        privateKb: processes.reduce((s, p) => s + p.privateKb, 0),
        processes,
        dbBytes: sizeOf(dbPath),
        walBytes: sizeOf(dbPath && `${dbPath}-wal`),
        heapMb,
        domNodes,
        turns,
      });
    };
    sample();
    /** The page's own figures, read just before a reading. */
    const readPage = async () => {
      if (hasHeap) heapMb = (await session.execute('return performance.memory.usedJSHeapSize')) / 2 ** 20;
      // Elements in the main window's page: what a view left behind stays in it.
      domNodes = await session.execute('return document.getElementsByTagName("*").length').catch(() => domNodes);
    };
    /** When the next reading is due: each minute, after at least IDLE_MS without use. */
    let nextReading = 60000;
    const readWhenDue = async () => {
      const now = Date.now() - started;
      if (now < nextReading - IDLE_MS) return;
      await new Promise((r) => setTimeout(r, Math.max(nextReading - now, IDLE_MS)));
      await readPage();
      sample();
      nextReading += 60000;
    };

    /** Conversation ids by their place in the rotation, as the sidebar made them. */
    const conversationIds = [];
    let quickChatMade = false;
    /** One chat turn typed into conversation `k`; every fifth an error or a stop. */
    const chatTurn = async (k) => {
      await go(session, '/chat', 'chat-view');
      const title = `Soak ${k}`;
      if (conversationIds[k] === undefined) {
        await click(session, '[data-testid="new-chat"]');
        conversationIds[k] = await session.execute('return window.__ovdTest.chat.store.getState().activeConversationId');
      } else {
        // The sidebar lists the store's conversations in its order (all of today's group): a click on the right entry.
        await session.execute(
          `const index = window.__ovdTest.chat.store.getState().conversations.findIndex((c) => c.id === arguments[0]);
           const entry = document.querySelectorAll('[data-testid="conversation-entry"]')[index];
           if (!entry) throw new Error('no entry for ' + arguments[0]);
           entry.click();`,
          [conversationIds[k]],
        );
        await waitFor(() => session.execute('return window.__ovdTest.chat.store.getState().activeConversationId === arguments[0]', [conversationIds[k]]), {
          what: `conversation ${k} open`,
        });
      }
      await waitFor(() => inputFree(session), { what: 'the input free' });
      const n = turns++;
      const kind = n % 5 === 4 ? (n % 10 === 4 ? 'error' : 'stop') : 'answer';
      const prompt = `${title}, turn ${n}: how should the team plan the budget for next quarter?`;
      const marker = { when: { body_contains: `turn ${n}:` } };
      if (kind === 'error') await standin.script(CHAT, { ...marker, status: n % 20 === 4 ? 502 : 500, json: { error: { message: 'soak error' } } });
      else if (kind === 'stop') await standin.script(CHAT, { ...marker, stream: { pieces: reply(n).pieces, gap_ms: 150 } });
      else await standin.script(CHAT, { ...marker, stream: reply(n) });
      await typeInChat(session, prompt + ENTER);
      if (kind === 'stop') {
        await session.waitForTestId('stop-button', 15000);
        await new Promise((r) => setTimeout(r, 1500));
        await click(session, '[data-testid="stop-button"]').catch(() => undefined);
      }
      await waitFor(() => inputFree(session), { timeout: 60000, what: `turn ${n} to end` });
      if (kind !== 'answer') failures++;
    };

    const views = [
      ['dashboard', () => go(session, '/dashboard', 'dashboard-view')],
      ['analytics', () => go(session, '/analytics', 'analytics-view')],
      ['green AI', () => go(session, '/green-ai', 'green-ai-view')],
      [
        'knowledge: a document uploaded and deleted',
        async () => {
          await go(session, '/knowledge', 'knowledge-view');
          writeFileSync(answersFile, JSON.stringify({ open: [[knowledgeFile]] }));
          await click(session, '[data-testid="knowledge-upload"]');
          await waitFor(async () => (await knowledgeRows(session)).some((r) => r.name === 'soak-notes.md'), { timeout: 30000, what: 'the document' });
          await clickRowButton(session, 'soak-notes.md', 'Delete');
          await waitFor(async () => !(await knowledgeRows(session)).some((r) => r.name === 'soak-notes.md'), { what: 'the document gone' });
        },
      ],
      [
        'climate report saved as a PDF',
        async () => {
          const file = join(work, 'klima.pdf');
          rmSync(file, { force: true });
          await go(session, '/reports/klima', 'klima-summary');
          writeFileSync(answersFile, JSON.stringify({ save: [file] }));
          await click(session, '[data-testid="report-generate"]');
          await waitFor(() => existsSync(file) && statSync(file).size > 1000, { timeout: 30000, what: 'the PDF' });
          await waitFor(() => session.execute('return !!document.querySelector(\'[data-testid="saved-box"]\')'), { what: 'the saved box' });
        },
      ],
      ['request log', () => go(session, '/logs/requests', 'request-log')],
      [
        'lab: the health check run',
        async () => {
          await go(session, '/lab', 'lab-view');
          await waitFor(() => session.execute('return !!document.querySelector(\'[data-testid="lab-picker"]\')'), { what: 'the lab picker' });
          await click(session, '[data-testid="lab-picker"]');
          await click(session, '[data-testid="lab-picker-entry"][data-test-id="trelm-health-check"]');
          await waitFor(
            () => session.execute(`return document.querySelector('[data-testid="lab-picker"]')?.dataset.testId === 'trelm-health-check'
              && !!document.querySelector('[data-testid="lab-run"]')`),
            { what: 'the health check chosen' },
          );
          await click(session, '[data-testid="lab-run"]');
          await waitFor(
            () => session.execute('const s = window.__ovdTest.lab.store.getState(); return !s.isRunning && s.outcome !== null;'),
            { timeout: 60000, what: 'the health check to end' },
          );
        },
      ],
      ['help', () => go(session, '/help', 'help-view')],
    ];

    /** An action that failed is said and counted, and the use goes on from the chat: an hour is not lost to one lost wait. */
    const attempt = async (name, action) => {
      try {
        await action();
        actionsDone[name] = (actionsDone[name] ?? 0) + 1;
      } catch (e) {
        if (String(e?.message).includes('invalid session id')) throw e;
        actionErrors.push(`minute ${elapsedMin().toFixed(1)}, ${name}: ${String(e?.message ?? e).split('\n')[0].slice(0, 200)}`);
        process.stderr.write(`soak: ${actionErrors.at(-1)}\n`);
        await go(session, '/chat', 'chat-view').catch(() => undefined);
      }
    };
    const quickChat = async () => {
      if (!quickChatMade) {
        await openQuickChatWindow(session);
        quickChatMade = true;
      } else pressAltL();
      await waitFor(async () => (await session.invoke('plugin:window|is_visible', { label: 'quickchat' })).value === true, {
        what: 'the quick-chat window shown',
      });
      pressAltL();
      await waitFor(async () => (await session.invoke('plugin:window|is_visible', { label: 'quickchat' })).value === false, {
        what: 'the quick-chat window hidden',
      });
    };

    for (let step = 0; elapsedMin() < minutes; step++) {
      await attempt('chat turn', () => chatTurn(step % CONVERSATIONS));
      await readWhenDue();
      const [name, visit] = views[step % views.length];
      await attempt(name, visit);
      await readWhenDue();
      if (step % 4 === 3) {
        await attempt('quick chat shown and hidden', quickChat);
        await readWhenDue();
      }
      // The stand-in's request log is its own memory, not the program's: kept short.
      if (step % 50 === 49) await standin.clearRequests();
    }
    if (elapsedMin() - samples.at(-1).minute > 0.2) {
      await new Promise((r) => setTimeout(r, IDLE_MS));
      await readPage();
      sample();
    }
    await session.close();
  } finally {
    await driver.stop();
    await standin.stop();
  }
  rmSync(home, { recursive: true, force: true });
}

function report() {
  // Runs recorded before the tree's USS was summed still hold it per process.
  for (const s of samples) {
    if (s.privateKb === undefined && s.processes.every((p) => p.privateKb !== undefined)) s.privateKb = s.processes.reduce((t, p) => t + p.privateKb, 0);
  }
  const mb = (kb) => kb / 1024;
  /** The median of the three readings around reading i (the last three for the last one). */
  const median3 = (i) => {
    const from = Math.max(0, Math.min(i - 1, samples.length - 3));
    const xs = samples.slice(from, from + 3).map((s) => s.pssKb).sort((a, b) => a - b);
    return xs[xs.length >> 1];
  };
  const refIndex = samples.findIndex((s) => s.minute >= REFERENCE_MINUTE - 0.05);
  const lastIndex = samples.length - 1;
  // Processes are named by command and start order; one that started later (the quick-chat window's page) gets its own columns.
  const keys = [];
  for (const s of samples) for (const p of s.processes) if (!keys.some((k) => k.pid === p.pid)) keys.push({ pid: p.pid, name: p.name });
  const lines = [];
  const out = (l = '') => lines.push(l);
  out(`soak: ${minutes} minutes, ${turns} chat turns (${failures} failed or stopped), ${samples.length} readings`);
  out(`uses: ${Object.entries(actionsDone).map(([k, v]) => `${k} ${v}`).join(', ')}`);
  out(`actions that failed: ${actionErrors.length}${actionErrors.length ? `\n  ${actionErrors.join('\n  ')}` : ''}`);
  out(`processes: ${keys.map((k, i) => `P${i} ${k.name} (${k.pid})`).join(', ')}`);
  out();
  const head = ['min', 'PSS MB', 'RSS MB', 'USS MB', ...keys.map((_, i) => `P${i} PSS/fd/thr`), 'DB MB', 'WAL MB', 'JS heap', 'elements', 'turns'];
  const widths = head.map((h) => Math.max(h.length, 8));
  const row = (cells) => cells.map((c, i) => String(c).padStart(widths[i])).join(' ');
  out(row(head));
  for (const s of samples) {
    const byPid = new Map(s.processes.map((p) => [p.pid, p]));
    out(
      row([
        s.minute.toFixed(1),
        mb(s.pssKb).toFixed(1),
        mb(s.rssKb).toFixed(1),
        s.privateKb === undefined ? '-' : mb(s.privateKb).toFixed(1),
        ...keys.map((k) => {
          const p = byPid.get(k.pid);
          return p ? `${mb(p.pssKb).toFixed(1)}/${p.fds}/${p.threads}` : '-';
        }),
        (s.dbBytes / 2 ** 20).toFixed(2),
        (s.walBytes / 2 ** 20).toFixed(2),
        s.heapMb === null ? '-' : s.heapMb.toFixed(1),
        s.domNodes ?? '-',
        s.turns,
      ]),
    );
  }
  out();
  const refPss = median3(refIndex), endPss = median3(lastIndex);
  const growth = (endPss - refPss) / refPss;
  out(
    `verdict: tree PSS minute ${samples[refIndex].minute.toFixed(1)} -> end: ${mb(refPss).toFixed(1)} -> ${mb(endPss).toFixed(1)} MB, ` +
      `${(growth * 100).toFixed(1)} % (target <= ${GROWTH_LIMIT * 100} %) ${growth <= GROWTH_LIMIT ? 'ok' : 'OVER'}`,
  );
  if (samples.every((s) => s.privateKb !== undefined)) {
    const own = (i) => {
      const from = Math.max(0, Math.min(i - 1, samples.length - 3));
      return samples.slice(from, from + 3).map((s) => s.privateKb).sort((a, b) => a - b)[1];
    };
    const ownGrowth = (own(lastIndex) - own(refIndex)) / own(refIndex);
    out(
      `  the same for the tree's own pages (USS, which other programs sharing its libraries do not change): ` +
        `${mb(own(refIndex)).toFixed(1)} -> ${mb(own(lastIndex)).toFixed(1)} MB, ${(ownGrowth * 100).toFixed(1)} %`,
    );
  }
  const tail = samples.slice(refIndex);
  const onlyGrowing = [];
  for (const [i, k] of keys.entries()) {
    for (const what of ['fds', 'threads']) {
      const xs = tail.map((s) => s.processes.find((p) => p.pid === k.pid)?.[what]).filter((x) => x !== undefined);
      if (xs.length < 3) continue;
      const steps = xs.slice(1).map((x, j) => x - xs[j]);
      if (steps.every((d) => d >= 0) && steps.filter((d) => d > 0).length > steps.length / 2) onlyGrowing.push(`P${i} ${k.name} ${what} ${xs.join(',')}`);
    }
  }
  out(`verdict: descriptor and thread counts that only grow from that minute on: ${onlyGrowing.length ? onlyGrowing.join('; ') + ' OVER' : 'none, ok'}`);
  // SQLite checkpoints at the first commit that takes the WAL past 1,000
  // pages and then reuses the file from its start, so the file keeps the
  // size that commit left: the bound allows a tenth more for it.
  const frameBytes = (pageSize + 24) * AUTO_CHECKPOINT_PAGES * 1.1 + 32;
  const walPeak = Math.max(...samples.map((s) => s.walBytes));
  const walPeakAtRef = Math.max(...samples.slice(0, refIndex + 1).map((s) => s.walBytes));
  const walOk = walPeak <= frameBytes || walPeak === walPeakAtRef;
  out(
    `verdict: WAL peak ${(walPeak / 2 ** 20).toFixed(2)} MB (at minute ${samples[refIndex].minute.toFixed(1)}: ${(walPeakAtRef / 2 ** 20).toFixed(2)} MB; ` +
      `the auto-checkpoint's ${AUTO_CHECKPOINT_PAGES} pages and a tenth: ${(frameBytes / 2 ** 20).toFixed(2)} MB) ${walOk ? 'bounded, ok' : 'OVER'}`,
  );
  const text = lines.join('\n');
  console.log(text);
  mkdirSync(artefacts, { recursive: true });
  // Again from a file: beside it, under its name.
  const base = reportOnly ? process.argv[3].replace(/\.json$/, "") : join(artefacts, `soak-${minutes}min`);
  writeFileSync(`${base}.txt`, `${text}\n`);
  if (!reportOnly) writeFileSync(`${base}.json`, JSON.stringify({ minutes, turns, failures, actionsDone, actionErrors, pageSize, samples }, null, 1));
  const byPid = (k, what) => samples.filter((s) => s.processes.some((p) => p.pid === k.pid)).map((s) => [s.minute, s.processes.find((p) => p.pid === k.pid)[what]]);
  const written = writeChart(base, {
    title: `Soak of ${minutes} minutes: ${turns} chat turns and the views`,
    xLabel: 'minutes',
    panels: [
      {
        title: 'process tree',
        unit: 'MB',
        series: [
          { name: 'PSS', points: samples.map((s) => [s.minute, mb(s.pssKb)]) },
          { name: 'RSS', points: samples.map((s) => [s.minute, mb(s.rssKb)]) },
          ...(samples.every((s) => s.privateKb !== undefined) ? [{ name: 'USS', points: samples.map((s) => [s.minute, mb(s.privateKb)]) }] : []),
        ],
      },
      {
        title: 'descriptors and threads',
        unit: 'count',
        series: keys.flatMap((k, i) => [
          { name: `P${i} ${k.name} fds`.slice(0, 24), points: byPid(k, 'fds') },
          { name: `P${i} threads`, points: byPid(k, 'threads') },
        ]).slice(0, 8),
      },
      {
        title: 'database',
        unit: 'MB',
        series: [
          { name: 'ovd.db', points: samples.map((s) => [s.minute, s.dbBytes / 2 ** 20]) },
          { name: 'ovd.db-wal', points: samples.map((s) => [s.minute, s.walBytes / 2 ** 20]) },
        ],
      },
    ],
  });
  console.log(`written: ${[`${base}.txt`, `${base}.json`, ...written].map((p) => p.replace(`${root}/`, '')).join(', ')}`);
}


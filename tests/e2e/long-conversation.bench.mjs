// Benchmark (not a test) of a long conversation in the chat view of the
// test build, signed in on the stand-in: 5,000 stored messages of
// realistic lengths (300 answers with a code block) against 50 (3 with
// one), the same actions on each in the same run, alternated, so a loaded
// machine weighs on both alike. Timed in the page by the script of
// ui/bench/chat/. Run inside a desktop session:
// scripts/with-desktop node tests/e2e/long-conversation.bench.mjs
//   opening each from the sidebar to its first painted frame at its end:
//     the median of OVD_BENCH_OPENS opens (default 7); target: the long one
//     at most 2 x the short one;
//   scrolling from the end to the top a page a frame: the median and the
//     longest gap between frames, the long one as a ratio to the short one
//     and its longest gap against the one-line-change floor (<= 1.5 x);
//   streaming a new answer of 2,000 characters (100 chunks, 10 ms apart)
//     into each: the longest frame gap, worst of 3, against the
//     one-line-change floor measured beside it (target <= 1.5 x);
//   the program's memory (PSS of the whole process tree) 5 s after each
//     open, medians of 3: the long one at most the short one + 100 MB.
import { buildPageScript } from './lib/pageScript.mjs';
import { floorLine, lineChangeFloor, median } from './lib/frameFloor.mjs';
import { logOut, signedInSession, startSignedIn } from './lib/frame.mjs';
import { readProcessTree } from './lib/processTree.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
const opens = Math.max(3, Number(process.env.OVD_BENCH_OPENS ?? 7));
const CONVERSATIONS = [
  { id: 'long-5000', title: 'Long 5,000', count: 5000, codeBlocks: 300 },
  { id: 'long-50', title: 'Long 50', count: 50, codeBlocks: 3 },
];
const label = (t) => t.padEnd(66);

const script = buildPageScript('bench/chat/vite.config.ts', 'chat-bench.js');
const standin = await Standin.start();
const driver = await Driver.start({ env: standin.env() });
try {
  const session = await signedInSession(driver, (s) => startSignedIn(s, standin), { scriptTimeout: 600000 });
  await session.waitForTestId('chat-view');
  await session.execute(script);
  await session.execute('window.__ovdChatRecorder = window.__ovdChatBench.recordChunks();');
  const [programPid] = driver.programPids();
  const treePssMb = () => readProcessTree(programPid).reduce((s, p) => s + p.pssKb, 0) / 1024;

  const seeded = await session.executeAsync(
    `const [list, done] = arguments;
     const t0 = performance.now();
     Promise.all(list.map((c) => window.__ovdChatBench.seedConversation(c.id, c.title, c.count, c.codeBlocks)))
       .then(() => window.__ovdTest.chat.store.getState().loadFromDb())
       .then(() => done(performance.now() - t0), (e) => done(String(e)));`,
    [CONVERSATIONS],
  );
  if (typeof seeded === 'string') throw new Error(seeded);
  await waitFor(() => session.execute('return document.querySelectorAll(\'[data-testid="conversation-entry"]\').length >= 2'), {
    what: 'the seeded conversations in the sidebar',
  });
  const progress = (what) => process.stderr.write(`long conversation: ${what}\n`);
  /** The open's time; a slow machine can take longer than the client's default wait. */
  const open = async (c) => {
    try {
      return await driver.request(
        'POST',
        `/session/${session.id}/execute/async`,
        { script: 'const [t, n, done] = arguments; window.__ovdChatBench.openConversation(t, n).then(done, (e) => done(String(e)));', args: [c.title, c.count] },
        120000,
      );
    } catch (e) {
      const state = await session.execute(`const s = window.__ovdTest.chat.store.getState(); const l = document.querySelector('[data-testid="message-list"]');
        return { messages: s.messages.length, active: s.activeConversationId, scroll: l && [l.scrollTop, l.scrollHeight, l.clientHeight] };`);
      throw new Error(`opening ${c.title} (${c.count}) did not end: ${e.message}; ${JSON.stringify(state)}`);
    }
  };
  const figures = Object.fromEntries(CONVERSATIONS.map((c) => [c.id, { opens: [], pss: [], scroll: null, gaps: [], count: c.count }]));
  const [long, short] = CONVERSATIONS;

  // Opens, alternated; every other round the memory 5 s after the open.
  for (let round = 0; round < opens; round++) {
    for (const c of round % 2 ? [long, short] : [short, long]) {
      // Counted as its messages grow with the streamed turns below: none yet.
      const ms = await open(c);
      if (typeof ms === 'string') throw new Error(ms);
      figures[c.id].opens.push(ms);
      if (round < 3) {
        await new Promise((r) => setTimeout(r, 5000));
        figures[c.id].pss.push(treePssMb());
      }
    }
  }

  // The part of an open that is the repository's: the rows read through the channel.
  for (const c of [short, long, short, long, short, long, short, long, short, long]) {
    figures[c.id].loads ??= [];
    figures[c.id].loads.push(
      await session.executeAsync(
        `const [id, done] = arguments; const t0 = performance.now();
         window.__ovdTest.persistence.loadMessages(id).then(() => done(performance.now() - t0), (e) => done(String(e)));`,
        [c.id],
      ),
    );
  }

  // Scrolled from the end to the top, once each.
  progress(`opened, ${opens} rounds; scrolling`);
  for (const c of [short, long]) {
    await open(c);
    // Thousands of frames: longer than the client's default wait for an answer.
    figures[c.id].scroll = await driver.request(
      'POST',
      `/session/${session.id}/execute/async`,
      { script: 'const done = arguments[0]; window.__ovdChatBench.scrollToTop().then(done, (e) => done({ error: String(e) }));', args: [] },
      600000,
    );
    if (figures[c.id].scroll.error) throw new Error(figures[c.id].scroll.error);
  }

  // A new answer streamed into each, alternated, with the floor beside it.
  const paragraph = 'The budget review covers every team and every quarter of the year. '.repeat(6).trim();
  const answer = Array.from({ length: 8 }, () => paragraph).join('\n\n').slice(0, 2000);
  const pieces = Array.from({ length: 100 }, (_, i) => answer.slice(i * 20, i * 20 + 20));
  progress('scrolled; streaming');
  const floors = [];
  for (let i = 0; i < 3; i++) {
    for (const c of i % 2 ? [long, short] : [short, long]) {
      const countNow = c.count + figures[c.id].gaps.length * 2;
      const ms = await open({ ...c, count: countNow });
      if (typeof ms === 'string') throw new Error(ms);
      floors.push(await lineChangeFloor(session, 16));
      await standin.script(CHAT, { stream: { pieces, gap_ms: 10 } });
      const r = await driver.request(
        'POST',
        `/session/${session.id}/execute/async`,
        {
          script: `const [prompt, expected, done] = arguments;
            window.__ovdChatBench
              .watchTurn(window.__ovdChatRecorder, expected, () => void window.__ovdTest.chat.sendChatTurn({ text: prompt }))
              .then(done, (e) => done({ error: String(e) }));`,
          args: [`Streamed ${i}`, answer.trim()],
        },
        300000,
      );
      if (r.error) throw new Error(r.error);
      await waitFor(() => session.execute('return !window.__ovdTest.chat.store.getState().isLoading'), { what: 'the turn to end' });
      figures[c.id].gaps.push(r.longestGap);
    }
  }
  await logOut(session);
  await session.close();

  const floor = median(floors);
  const L = figures[long.id], S = figures[short.id];
  const ratioLine = (text, a, b, target, unit = 'ms') =>
    console.log(`${label(text)} ${a.toFixed(1).padStart(8)} ${unit}  (50 messages ${b.toFixed(1)} ${unit}; ratio ${(a / b).toFixed(2)}${target ? `, target <= ${target}${a / b > target ? ', OVER' : ''}` : ''})`);
  console.log('The machine may be loaded: both conversations are measured alternately in the same run, read the ratios.');
  console.log(`seeded ${long.count} + ${short.count} messages (${long.codeBlocks} + ${short.codeBlocks} with code) in ${(seeded / 1000).toFixed(1)} s`);
  ratioLine(`open ${long.count} messages to the first frame at its end (median of ${opens})`, median(L.opens), median(S.opens), 2);
  ratioLine('  of which reading the stored messages (loadMessages, median of 5)', median(L.loads), median(S.loads), null);
  ratioLine(`scroll end to top, a page a frame (${L.scroll.frames} frames): median frame gap`, L.scroll.medianGap, S.scroll.medianGap, null);
  console.log(floorLine(`  its longest frame gap (50 messages: ${S.scroll.longestGap.toFixed(1)} ms)`, L.scroll.longestGap, floor, 1.5));
  console.log(`${label('  the first message in view at the top')} ${L.scroll.reachedFirst && S.scroll.reachedFirst ? 'yes' : 'NO'}`);
  console.log(floorLine(`streaming 2,000 characters into ${long.count}: longest frame gap (worst of 3)`, Math.max(...L.gaps), floor, 1.5));
  console.log(floorLine(`  the same into 50 messages`, Math.max(...S.gaps), floor, 1.5));
  console.log(`${label('  one-line-change floor beside them (median of 6 medians)')} ${floor.toFixed(1).padStart(8)} ms`);
  const extra = median(L.pss) - median(S.pss);
  console.log(
    `${label(`memory 5 s after opening ${long.count} messages (tree PSS, median of 3)`)} ${median(L.pss).toFixed(1).padStart(8)} MB  ` +
      `(50 messages ${median(S.pss).toFixed(1)} MB; +${extra.toFixed(1)} MB, target <= +100${extra > 100 ? ', OVER' : ''})`,
  );
} finally {
  await driver.stop();
  await standin.stop();
}

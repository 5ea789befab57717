// Benchmark (not a test) of the chat view in the test build, signed in on
// the stand-in, timed in the page and printed as plain lines with their
// targets. The turns run through the page's own pipeline and chat view (the
// seam's sendChatTurn, as the Send button calls it); the page script of
// ui/bench/chat/ watches the view's DOM, its frames and the host's chunk
// events as the bridge delivers them. Run inside a desktop session:
// scripts/with-desktop node tests/e2e/chat-bench.mjs
//   chunk to screen at 200 tokens a second: a reply of 40 one-word tokens,
//     5 ms apart, each chunk stamped by the stand-in as it writes it; the
//     time from that stamp to the frame that painted the reply's first
//     character, p95 over OVD_BENCH_CHAT_TURNS turns (default 30). The
//     same for every later chunk is printed beside it: the typing pace
//     shows about a thirtieth of the backlog each 16 ms, so a steady stream
//     is on screen about 30 ticks after it arrives, by design;
//   the longest gap between animation frames while a 20,000-character reply
//     (paragraphs of about 400 characters, in 200 chunks of 100, 10 ms
//     apart) streams into a conversation of 2,000 stored messages: the worst
//     of 3 turns; beside it the floor of such a frame, the same list
//     scrolled by a line with nothing else changing (the web view paints
//     the page in software, and a scrolled list is painted anew);
//   a 20,000-character burst (one chunk) from its arrival to its last
//     character painted: the median of 3 turns;
//   opening the 2,000-message conversation from the sidebar until its last
//     bubble is painted in view: the median of 7 opens, and beside it the
//     repository's part, loadMessages of those 2,000 rows;
//   switching back to a conversation of 2,000 stored messages while an
//     answer streams into it (left for another one 300 ms before), until
//     the frame that painted the answer whole so far, as a ratio to opening
//     the same conversation idle just before: medians of 7 rounds;
//   MessageContent of a 100 KB reply with 200 fenced blocks, rendered and
//     committed (and with the layout it causes): the median of 21 renders.
// Each target is a ratio to the one-line-change floor measured in the same
// run (tests/e2e/lib/frameFloor.mjs): first character and frame gap
// <= 1.5 x, the burst <= 118 x, the open <= 15 x, MessageContent <= 0.3 x.
import { floorLine, lineChangeFloor } from './lib/frameFloor.mjs';
import { buildPageScript } from './lib/pageScript.mjs';
import { logOut, startSignedIn } from './lib/frame.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
// As ui/lib/chat/autoTitle.ts has them: the user message that starts a
// conversation's title request, and that request's system prompt.
const AUTO_TITLE_TRIGGER_TURN = 5;
const isTitleRequest = (e) => e.endpoint === CHAT && /short, descriptive title/.test(e.json?.messages?.[0]?.content ?? '');
const turns = Math.max(10, Number(process.env.OVD_BENCH_CHAT_TURNS ?? 30));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.95) - 1)];
const label = (t) => t.padEnd(66);
const line = (text, ms, target) => console.log(`${label(text)} ${ms.toFixed(1).padStart(8)} ms  (target <= ${target})`);

const script = buildPageScript('bench/chat/vite.config.ts', 'chat-bench.js');
const standin = await Standin.start();
const driver = await Driver.start({ env: standin.env() });
try {
  const session = await driver.newSession();
  await session.cmd('POST', '/timeouts', { script: 600000 });
  await startSignedIn(session, standin);
  await session.waitForTestId('chat-view');
  await session.execute(script);
  await session.execute('window.__ovdChatRecorder = window.__ovdChatBench.recordChunks();');

  /** Runs one turn of `prompt` against the queued answer; the page's figures. */
  const turn = async (prompt, expected) => {
    const r = await driver.request(
      'POST',
      `/session/${session.id}/execute/async`,
      {
        script: `const [prompt, expected, done] = arguments;
          window.__ovdChatBench
            .watchTurn(window.__ovdChatRecorder, expected, () => void window.__ovdTest.chat.sendChatTurn({ text: prompt }))
            .then(done, (e) => done({ error: String(e) }));`,
        args: [prompt, expected],
      },
      300000,
    );
    if (r.error) throw new Error(r.error);
    await waitFor(() => session.execute('return !window.__ovdTest.chat.store.getState().isLoading'), { what: 'the turn to end' });
    return r;
  };

  const content = await session.execute(
    'return window.__ovdChatBench.measureMessageContent(window.__ovdChatBench.longReply(100000, 200), 21)',
  );

  // Chunk to screen at 200 tokens a second, in a conversation of its own.
  const tokens = Array.from({ length: 40 }, (_, i) => `word${i} `);
  const first = [];
  const firstToPage = [];
  const later = [];
  for (let i = 0; i < turns; i++) {
    await standin.script(CHAT, { stream: { pieces: tokens.map((text) => ({ text, stamp: true, gap_ms: 5 })) } });
    const r = await turn(`Tokens ${i}`, tokens.join('').trim());
    // The fifth user message starts the conversation's title request in the
    // background; it must reach the stand-in before the next turn's answer
    // is queued, or it takes that answer.
    if (i === AUTO_TITLE_TRIGGER_TURN - 1) await standin.waitForRequest(isTitleRequest);
    first.push(r.toScreen[0]);
    firstToPage.push(r.toPage[0]);
    later.push(...r.toScreen.slice(1));
  }

  // A conversation of 2,000 stored messages, and a small one to switch to.
  await session.executeAsync(
    `const done = arguments[0];
     Promise.all([
       window.__ovdChatBench.seedConversation('bench-big', 'Bench 2,000', 2000),
       window.__ovdChatBench.seedConversation('bench-small', 'Bench small', 2),
     ]).then(() => window.__ovdTest.chat.store.getState().loadFromDb()).then(() => done(null), (e) => done(String(e)));`,
  );
  await waitFor(
    () => session.execute('return document.querySelectorAll(\'[data-testid="conversation-entry"]\').length >= 3'),
    { what: 'the seeded conversations in the sidebar' },
  );
  const opens = [];
  for (let i = 0; i < 7; i++) {
    await session.executeAsync('const done = arguments[0]; window.__ovdChatBench.openConversation("Bench small", 2).then(done);');
    opens.push(await session.executeAsync('const done = arguments[0]; window.__ovdChatBench.openConversation("Bench 2,000", 2000).then(done);'));
  }

  // A long reply as models write them: paragraphs of a few sentences.
  const paragraph = 'The budget review covers every team and every quarter of the year. '.repeat(6).trim();
  // The part of an open that is the repository's: the 2,000 rows read through the channel.
  const loads = await session.executeAsync(`const done = arguments[0];
    (async () => {
      const times = [];
      for (let i = 0; i < 7; i++) {
        const t0 = performance.now();
        await window.__ovdTest.persistence.loadMessages('bench-big');
        times.push(performance.now() - t0);
      }
      return times;
    })().then(done, (e) => done([String(e)]));`);
  const long = Array.from({ length: 60 }, () => paragraph).join('\n\n').slice(0, 20000);
  const pieces = Array.from({ length: 200 }, (_, i) => long.slice(i * 100, i * 100 + 100));
  const floor = await session.executeAsync('const done = arguments[0]; window.__ovdChatBench.scrollFloor(21).then(done);');
  const lineFloor = await lineChangeFloor(session);
  const gaps = [];
  for (let i = 0; i < 3; i++) {
    await standin.script(CHAT, { stream: { pieces, gap_ms: 10 } });
    gaps.push((await turn(`Long ${i}`, long.trim())).longestGap);
  }

  await session.executeAsync('const done = arguments[0]; window.__ovdChatBench.openConversation("Bench small", 2).then(done);');
  const bursts = [];
  for (let i = 0; i < 3; i++) {
    await standin.script(CHAT, { stream: { pieces: [long] } });
    bursts.push((await turn(`Burst ${i}`, long.trim())).drained);
  }

  // Back to a conversation while its answer streams, against opening it idle.
  await session.executeAsync(
    `const done = arguments[0];
     Promise.all([
       window.__ovdChatBench.seedConversation('bench-return', 'Bench return', 2000),
       window.__ovdChatBench.seedConversation('bench-aside', 'Bench aside', 2),
     ]).then(() => window.__ovdTest.chat.store.getState().loadFromDb()).then(() => done(null), (e) => done(String(e)));`,
  );
  await waitFor(
    () => session.execute('return [...document.querySelectorAll(\'[data-testid="conversation-entry"]\')].some((e) => e.textContent === "Bench return")'),
    { what: 'the conversation to come back to in the sidebar' },
  );
  const open = (title, count) =>
    session.executeAsync('const [title, count, done] = arguments; window.__ovdChatBench.openConversation(title, count).then(done);', [title, count]);
  const answerWords = Array.from({ length: 1000 }, (_, i) => `word${i} `);
  const idleOpens = [];
  const returns = [];
  for (let i = 0, count = 2000; i < 7; i++, count += 2) {
    await open('Bench aside', 2);
    idleOpens.push(await open('Bench return', count));
    await standin.script(CHAT, { stream: { pieces: answerWords, gap_ms: 15 } });
    await session.execute('void window.__ovdTest.chat.sendChatTurn({ text: arguments[0] })', [`Return ${i}`]);
    await waitFor(async () => (await session.execute('return window.__ovdChatBench.lastBubbleText().length')) >= 200, {
      what: 'the answer streaming',
    });
    const shownWhenLeft = await session.execute('return window.__ovdChatBench.lastBubbleText().length');
    await open('Bench aside', 2);
    await new Promise((r) => setTimeout(r, 300));
    returns.push(
      await session.executeAsync(
        'const [count, start, shown, done] = arguments; window.__ovdChatBench.returnToStreaming("Bench return", count, start, shown).then(done);',
        [count + 2, answerWords[0], shownWhenLeft],
      ),
    );
    await session.execute('void window.__ovdTest.chat.stopChatTurn()');
    await waitFor(() => session.execute('return !window.__ovdTest.chat.store.getState().isLoading'), { what: 'the stopped turn to end' });
  }

  await logOut(session);
  await session.close();

  console.log('The machine may be loaded: each figure is read against the one-line-change floor measured in the same run.');
  console.log(floorLine(`chunk to screen at 200 tokens/s, first character, p95 of ${turns}`, p95(first), lineFloor, 1.5));
  line('  of which the stand-in\'s write to the page, p95', p95(firstToPage), '-');
  line(`  the same for every later chunk, p95 (the typing pace's backlog)`, p95(later), '-');
  console.log(floorLine('longest frame gap, 20,000 characters into 2,000 messages (worst of 3)', Math.max(...gaps), lineFloor, 1.5));
  line('  the same list scrolled by a line, to its painted frame (median)', floor, '-');
  console.log(floorLine('20,000-character burst drained to the screen (median of 3)', median(bursts), lineFloor, 118));
  console.log(floorLine('opening 2,000 messages to the last bubble painted (median of 7)', median(opens), lineFloor, 15));
  line('  of which reading the 2,000 stored messages (loadMessages, median)', median(loads), '-');
  const ratio = median(returns) / median(idleOpens);
  console.log(`${label('back to 2,000 messages while one streams, whole text / idle open')} ${ratio.toFixed(2).padStart(8)}     (target <= 1.3)`);
  line('  switching back while it streams (median of 7)', median(returns), '-');
  line('  opening the same conversation idle (median of 7)', median(idleOpens), '-');
  console.log(floorLine(`MessageContent, ${content.chars} characters with 200 fences, render (median of 21)`, content.render, lineFloor, 0.3));
  line('  the same with the layout it causes', content.withLayout, '-');
  line('one-line change to its painted frame (the floor, median of 32)', lineFloor, '-');
} finally {
  await driver.stop();
  await standin.stop();
}

// The chat view's measures as a script for the real web view: bundled by
// ./vite.config.ts and injected into the test build's page by
// tests/e2e/chat-bench.mjs. The streaming measures watch the page's own
// chat view (its DOM and the host's chunk events as they arrive); the
// rendering measure mounts its own copy of `MessageContent`. Exposes one
// object on the window.
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { Conversation, Message } from '../../lib/chatTypes';
import { MessageContent } from '../../views/chat/MessageContent';

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));
/** Milliseconds since the epoch, with the page timer's resolution. */
const wallNow = () => performance.timeOrigin + performance.now();
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[xs.length >> 1] ?? NaN;

/** A reply of about `bytes` characters with `fences` code blocks between paragraphs with bold runs. */
export function longReply(bytes: number, fences: number): string {
  const parts: string[] = [];
  const block = '```ts\nconst total = items.reduce((sum, item) => sum + item.price * item.count, 0);\nconsole.log(total);\n```';
  const per = Math.max(0, Math.floor(bytes / fences) - block.length - 2);
  const sentence = 'The **budget** for the next quarter keeps the same shape as this one, with travel cut by a tenth. ';
  for (let i = 0; i < fences; i++) {
    parts.push(sentence.repeat(Math.ceil(per / sentence.length)).slice(0, per));
    parts.push(block);
  }
  return parts.join('\n\n');
}

/** The render and commit of `MessageContent` for the text, and with the layout it causes, over `runs`: medians in ms. */
function measureMessageContent(text: string, runs: number): { render: number; withLayout: number; chars: number } {
  const host = document.createElement('div');
  host.style.cssText = 'position:fixed;left:0;top:0;width:800px;visibility:hidden';
  document.body.append(host);
  const render: number[] = [];
  const withLayout: number[] = [];
  for (let i = 0; i < runs + 2; i++) {
    const root = createRoot(host);
    // A changed text each run, so nothing is memoised across runs.
    const t = `${text}\n${i}`;
    const t0 = performance.now();
    flushSync(() => root.render(<MessageContent text={t} />));
    const t1 = performance.now();
    void host.offsetHeight;
    const t2 = performance.now();
    if (i >= 2) {
      render.push(t1 - t0);
      withLayout.push(t2 - t0);
    }
    root.unmount();
  }
  host.remove();
  return { render: median(render), withLayout: median(withLayout), chars: text.length };
}

/** The page's own repository, through the test build's seam: this script carries no copy of the host bridge, whose event entry it would take over. */
function pageRepository(): { saveConversation(c: Conversation): Promise<void>; saveMessage(m: Message): Promise<void> } {
  const seam = (window as unknown as { __ovdTest?: { persistence: ReturnType<typeof pageRepository> } }).__ovdTest;
  if (!seam) throw new Error('the page has no test seam (use the test build)');
  return seam.persistence;
}

const ANSWER_SENTENCES = [
  'Keep the plan as it is and move the spare money to training.',
  'The **review** is on Friday; bring the figures and the list of open questions.',
  'Travel stays flat, and each team lead explains any line that is more than five percent over.',
  'The finance desk checks the totals against the ledger before the summary goes to the board.',
];

/**
 * Stores a conversation of `count` messages for the signed-in user: short
 * questions and answers of one to a dozen sentences (about 60 to 1,000
 * characters), `codeBlocks` of the answers (spread evenly) with a fenced
 * block.
 */
async function seedConversation(id: string, title: string, count: number, codeBlocks = Math.floor(count / 10)): Promise<void> {
  const persistence = pageRepository();
  const start = Date.now() - count * 60_000;
  await persistence.saveConversation({ id, title, createdAt: new Date(start).toISOString(), updatedAt: new Date().toISOString() });
  const answers = Math.floor(count / 2);
  const codeEvery = codeBlocks > 0 ? answers / codeBlocks : Infinity;
  let nextCode = 0;
  const writes: Promise<void>[] = [];
  for (let i = 0; i < count; i++) {
    const user = i % 2 === 0;
    let content: string;
    if (user) content = `Question ${i}: how should we plan the **budget** for item ${i} next quarter?`;
    else {
      const answer = (i - 1) / 2;
      const sentences = 1 + ((i * 7) % 12);
      const body = Array.from({ length: sentences }, (_, k) => ANSWER_SENTENCES[(i + k) % ANSWER_SENTENCES.length]).join(' ');
      const code = answer >= nextCode && answer < answers;
      if (code) nextCode += codeEvery;
      content = `Answer ${i}. ${body}` + (code ? '\n\n```sql\nSELECT SUM(amount) FROM budget WHERE quarter = 3;\n```\n' : '');
    }
    const m: Message = {
      id: `${id}-m${i}`,
      convId: id,
      role: user ? 'user' : 'assistant',
      content,
      ts: new Date(start + i * 60_000).toISOString(),
      tokensSaved: user ? 0 : 40,
      recallCount: 0,
    };
    writes.push(persistence.saveMessage(m));
    if (writes.length >= 100) await Promise.all(writes.splice(0));
  }
  await Promise.all(writes);
}

/** Resolves `condition()` when it first holds, checked at each change of the page and each frame. */
function when<T>(condition: () => T | null | undefined | false): Promise<T> {
  return new Promise((resolve) => {
    const check = () => {
      const v = condition();
      if (v) {
        observer.disconnect();
        resolve(v);
        return true;
      }
      return false;
    };
    const observer = new MutationObserver(check);
    if (check()) return;
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    const poll = () => {
      if (!check()) requestAnimationFrame(poll);
    };
    requestAnimationFrame(poll);
  });
}

/** The time (epoch ms) of the second frame after now: the change made now has been painted by then. */
async function paintedAt(): Promise<number> {
  await frame();
  await frame();
  return wallNow();
}

/** The page's chat store, through the test build's seam. */
function pageChat(): { getState(): { messages: readonly Message[] } } {
  const seam = (window as unknown as { __ovdTest?: { chat: { store: ReturnType<typeof pageChat> } } }).__ovdTest;
  if (!seam) throw new Error('the page has no test seam (use the test build)');
  return seam.chat.store;
}

interface ChunkArrival {
  /** When the stand-in wrote it (epoch ms). */
  sentAt: number;
  /** When the bridge delivered it to the page (epoch ms). */
  arrivedAt: number;
  /** Where its text starts in the reply. */
  offset: number;
}

/**
 * Records the chat's chunk events as the bridge delivers them to the page
 * (the pipeline's own listener runs unchanged): the stand-in's stamp, the
 * arrival and the chunk's offset in the reply. Cleared at every `reset`.
 */
function recordChunks() {
  const bridge = (window as unknown as { __OVD__: { onEvent: (event: string, ids: unknown, payload: string) => unknown } }).__OVD__;
  const original = bridge.onEvent;
  let chunks: ChunkArrival[] = [];
  let length = 0;
  bridge.onEvent = (event, ids, payload) => {
    if (event === 'chat-stream-chunk') {
      const arrivedAt = wallNow();
      try {
        const chunk = JSON.parse(JSON.parse(payload) as string) as { sent_at_ms?: number; choices?: { delta?: { content?: string } }[] };
        const text = chunk.choices?.[0]?.delta?.content ?? '';
        chunks.push({ sentAt: chunk.sent_at_ms ?? NaN, arrivedAt, offset: length });
        length += text.length;
      } catch {
        // not a chunk of ours
      }
    }
    return original(event, ids, payload);
  };
  return {
    reset() {
      chunks = [];
      length = 0;
    },
    chunks: () => chunks,
  };
}

/**
 * While one turn, started by `start`, streams into the page's chat view:
 * for every chunk, the time from the stand-in writing it to the frame that
 * painted its first character; the longest gap between frames; and the time
 * from the first chunk's arrival to the whole `expected` text painted. A
 * change seen at one frame's callbacks is painted by the next frame, whose
 * time is taken.
 */
async function watchTurn(recorder: ReturnType<typeof recordChunks>, expected: string, start: () => void) {
  const chat = pageChat();
  const lastBefore = chat.getState().messages.at(-1)?.id;
  /** The text of the turn's reply on screen: its placeholder is the last message once added. */
  const replyText = () => {
    const last = chat.getState().messages.at(-1);
    if (!last || last.id === lastBefore || last.role !== 'assistant') return '';
    return document.querySelector(`[data-message-id="${last.id}"] [data-testid="message-content"]`)?.textContent ?? '';
  };
  recorder.reset();
  let longestGap = 0;
  let last = performance.now();
  const painted: number[] = [];
  let seen = 0;
  let complete = false;
  const limit = performance.now() + 120_000;
  const done = await new Promise<number>((resolve, reject) => {
    const step = (frameTime: number) => {
      if (frameTime > limit) {
        reject(new Error(`the reply never showed the expected text; it shows ${JSON.stringify(replyText().slice(-200))}`));
        return;
      }
      longestGap = Math.max(longestGap, frameTime - last);
      last = frameTime;
      const now = wallNow();
      while (painted.length < seen) painted.push(now);
      if (complete) {
        resolve(now);
        return;
      }
      const text = replyText();
      const chunks = recorder.chunks();
      while (seen < chunks.length && text.length > chunks[seen]!.offset) seen++;
      complete = text === expected;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
    start();
  });
  const chunks = recorder.chunks();
  return {
    toScreen: chunks.map((c, i) => (painted[i] ?? done) - c.sentAt),
    /** The part of it before the page: the stand-in's write to the bridge's delivery. */
    toPage: chunks.map((c) => c.arrivedAt - c.sentAt),
    longestGap,
    drained: chunks.length > 0 ? done - chunks[0]!.arrivedAt : NaN,
  };
}

/**
 * Opens the conversation of that title from the sidebar; the time until its
 * `count` messages are in the store, the list is at its end and the last
 * bubble is painted in view, and (when given) `lastReady` holds for that
 * bubble.
 */
async function openConversation(title: string, count: number, lastReady: (last: Element) => boolean = () => true): Promise<number> {
  const entry = [...document.querySelectorAll<HTMLElement>('[data-testid="conversation-entry"]')].find((e) => e.textContent === title);
  if (!entry) throw new Error(`no conversation ${title}`);
  const t0 = performance.now();
  entry.click();
  await when(() => {
    const messages = pageChat().getState().messages;
    const list = document.querySelector('[data-testid="message-list"]');
    const bubbles = document.querySelectorAll('[data-testid="message-bubble"]');
    const last = bubbles[bubbles.length - 1];
    if (messages.length !== count || !list || !last) return false;
    // The list's bottom padding is all that is left below the end.
    const atEnd = list.scrollHeight - list.scrollTop - list.clientHeight < 20;
    const box = list.getBoundingClientRect();
    const lastBox = last.getBoundingClientRect();
    return atEnd && lastBox.bottom <= box.bottom + 1 && lastBox.top >= box.top && lastReady(last);
  });
  await paintedAt();
  return performance.now() - t0;
}

/** The text of the last bubble on screen. */
const lastBubbleText = (): string =>
  [...document.querySelectorAll('[data-testid="message-bubble"]')].at(-1)?.querySelector('[data-testid="message-content"]')?.textContent ?? '';

/**
 * Opens the conversation of that title while a turn streams into it, as
 * `openConversation` does, until the streaming reply (its last bubble)
 * shows the whole text so far: from the answer's `start`, and no shorter
 * than the `shownWhenLeft` characters it showed when the conversation was
 * left (the reply only grows).
 */
function returnToStreaming(title: string, count: number, start: string, shownWhenLeft: number): Promise<number> {
  return openConversation(title, count, (last) => {
    const text = last.querySelector('[data-testid="message-content"]')?.textContent ?? '';
    return text.startsWith(start) && text.length >= shownWhenLeft;
  });
}

/**
 * The web view's own cost of the list moving, the floor of a streaming
 * frame: the open list scrolled by one line, nothing else changing, to its
 * painted frame; the median of `runs` in ms.
 */
async function scrollFloor(runs: number): Promise<number> {
  const list = document.querySelector('[data-testid="message-list"]');
  if (!list) throw new Error('no message list');
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    await frame();
    const t0 = performance.now();
    list.scrollTop += i % 2 === 0 ? -24 : 24;
    await frame();
    await frame();
    times.push(performance.now() - t0);
  }
  return median(times);
}

/**
 * The open list scrolled from its end to its top a page a frame, as a fast
 * flick or held Page Up does: the frames it took, the median and the
 * longest gap between them (ms), and whether the first message was in view
 * at the end.
 */
async function scrollToTop(): Promise<{ frames: number; medianGap: number; longestGap: number; reachedFirst: boolean }> {
  const list = document.querySelector('[data-testid="message-list"]');
  if (!list) throw new Error('no message list');
  const gaps: number[] = [];
  let last = await frame();
  for (let guard = 0; guard < 100_000; guard++) {
    if (list.scrollTop <= 0) break;
    list.scrollTop = Math.max(0, list.scrollTop - list.clientHeight);
    const now = await frame();
    gaps.push(now - last);
    last = now;
  }
  // The bubbles measured at the top may move it once more.
  for (let settle = 0; settle < 10 && list.scrollTop > 0; settle++) {
    list.scrollTop = 0;
    const now = await frame();
    gaps.push(now - last);
    last = now;
  }
  const firstId = pageChat().getState().messages[0]?.id;
  const first = firstId ? document.querySelector(`[data-message-id="${firstId}"]`) : null;
  const box = list.getBoundingClientRect();
  const reachedFirst = !!first && first.getBoundingClientRect().top >= box.top - 1 && first.getBoundingClientRect().top < box.bottom;
  return { frames: gaps.length, medianGap: median(gaps), longestGap: Math.max(...gaps), reachedFirst };
}

const bench = {
  scrollFloor,
  scrollToTop,
  longReply,
  measureMessageContent,
  seedConversation,
  recordChunks,
  watchTurn,
  openConversation,
  lastBubbleText,
  returnToStreaming,
};

(globalThis as unknown as { __ovdChatBench: typeof bench }).__ovdChatBench = bench;

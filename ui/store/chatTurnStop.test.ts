// Stopping a turn, the 120 s limit and the waits before it, through the real
// host and the stand-in. The limit runs under fake timers; the stand-in's
// pieces keep their real pace.
import { describe, expect, it, vi } from 'vitest';
import { sendChatTurn, stopChatTurn } from '../lib/chat/sendChatTurn';
import { STREAM_WAIT_LIMIT_MS } from '../lib/chat/stream';
import { TRANSLATIONS } from '../i18n/translations';
import { useChatHost } from '../test/chatHost';
import { useChatStore } from './chatStore';

const host = useChatHost();
const en = TRANSLATIONS.en;
const CHAT = 'POST proxy /v1/chat/completions';
const chat = () => useChatStore.getState();
const shownReply = () => chat().messages.find((m) => m.role === 'assistant')?.content ?? '';
const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i} `);

async function storedReplies(): Promise<string[]> {
  return (await host.rows("SELECT content FROM messages WHERE role = 'assistant' ORDER BY ts")).map((r) => String(r.content));
}

/** Records the host commands the page calls. */
function recordCommands(): string[] {
  const calls: string[] = [];
  host.intercept = (cmd) => {
    calls.push(cmd);
  };
  return calls;
}

// Taken before any test fakes the timers.
const realSetTimeout = globalThis.setTimeout;

/**
 * Under fake timers: lets `ms` of page time pass in typewriter steps, each
 * as long in real time, so the host's answers and the stand-in's pieces keep
 * their pace relative to the page's timers.
 */
async function pass(ms: number): Promise<void> {
  for (let t = 0; t < ms; t += 16) {
    await vi.advanceTimersByTimeAsync(16);
    await new Promise<void>((resolve) => realSetTimeout(resolve, 16));
  }
}

/** Under fake timers: runs page time until `done` holds (at most 10 s of real time). */
async function passUntil(done: () => boolean | Promise<boolean>): Promise<void> {
  const end = performance.now() + 10_000;
  while (!(await done())) {
    if (performance.now() > end) throw new Error('condition not reached');
    await pass(16);
  }
}

/** Under fake timers: runs page time until `promise` settles. */
async function passUntilSettled(promise: Promise<unknown>): Promise<void> {
  let settled = false;
  void promise.finally(() => (settled = true));
  await passUntil(() => settled);
  await promise;
}

const fakeTimers = () => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });

describe('stop', () => {
  it('during a slow answer: what was shown is stored, and the host stops at its next piece', async () => {
    await host.standin.script(CHAT, { stream: { pieces: words(12), gap_ms: 500 } });
    const commands = recordCommands();
    const turn = sendChatTurn({ text: 'Hello' });
    await vi.waitFor(() => expect(shownReply()).not.toBe(''), { timeout: 5000 });
    const started = performance.now();
    await stopChatTurn();
    await turn;

    expect(performance.now() - started).toBeLessThan(2000);
    const [stored] = await storedReplies();
    expect(stored).toBe(shownReply().trim());
    expect(words(12).join('').startsWith(shownReply())).toBe(true);
    expect(shownReply().length).toBeLessThan(words(12).join('').length);
    expect(commands).toContain('abort_chat_stream');
    expect(chat().isLoading).toBe(false);
  });

  it('before any text: the reply is "[Stopped]"', async () => {
    await host.standin.script(CHAT, { stream: { pieces: words(3), gap_ms: 600 } });
    const turn = sendChatTurn({ text: 'Hello' });
    await host.standin.waitForRequest(CHAT);
    await stopChatTurn();
    expect(shownReply()).toBe(en.chat.stopped);
    await turn;
    expect(await storedReplies()).toEqual([en.chat.stopped]);
  });

  it('before the stream starts: "[Stopped]" is stored and nothing is sent', async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    // The sign-in token, read for the proxy's headers, is held.
    let tokenRead = false;
    host.intercept = async (cmd, args) => {
      if (cmd === 'get_credential' && args.key === 'AUTH_TOKEN') {
        tokenRead = true;
        await held;
      }
    };
    const turn = sendChatTurn({ text: 'Hello' });
    await vi.waitFor(() => expect(tokenRead).toBe(true));
    await stopChatTurn();
    release();
    await turn;
    expect(await storedReplies()).toEqual([en.chat.stopped]);
    expect(await host.standin.requests()).toEqual([]);
  });

  it('a silent stream: "[Stopped]" at once, and the host ends the stream without a piece', async () => {
    useChatStore.setState({ selectedModelId: 'standin-silent' });
    const turn = sendChatTurn({ text: 'Hello' });
    await host.standin.waitForRequest(CHAT);
    const started = performance.now();
    await stopChatTurn();
    expect(shownReply()).toBe(en.chat.stopped);
    await turn;
    expect(performance.now() - started).toBeLessThan(2000);
    expect(await storedReplies()).toEqual([en.chat.stopped]);
  });
});

describe('the limit', () => {
  it('a stream that delivers nothing for 120 s: the timeout text is stored and the host is asked to stop', async () => {
    fakeTimers();
    useChatStore.setState({ selectedModelId: 'standin-silent' });
    const commands = recordCommands();
    const turn = sendChatTurn({ text: 'Hello' });
    await passUntil(async () => (await host.standin.requests(CHAT)).length === 1);
    await vi.advanceTimersByTimeAsync(STREAM_WAIT_LIMIT_MS - 100);
    expect(chat().isLoading).toBe(true);
    await vi.advanceTimersByTimeAsync(100);
    await passUntilSettled(turn);
    expect(await storedReplies()).toEqual([en.chatErrors.streamTimeout]);
    expect(shownReply()).toBe(en.chatErrors.streamTimeout);
    expect(commands.filter((c) => c === 'abort_chat_stream')).toHaveLength(1);
  });

  it('an answer still arriving after 120 s is cut: the reply holds what was shown by then', async () => {
    fakeTimers();
    await host.standin.script(CHAT, { stream: { pieces: words(20), gap_ms: 300 } });
    const commands = recordCommands();
    const turn = sendChatTurn({ text: 'Hello' });
    await passUntil(() => shownReply() !== '');
    await vi.advanceTimersByTimeAsync(STREAM_WAIT_LIMIT_MS);
    await passUntilSettled(turn);
    const atLimit = shownReply();
    expect(atLimit).not.toBe('');
    expect(words(20).join('').startsWith(atLimit)).toBe(true);
    expect(atLimit.length).toBeLessThan(words(20).join('').length);
    expect(await storedReplies()).toEqual([atLimit.trim()]);
    expect(commands).toContain('abort_chat_stream');
    // Later pieces are not shown.
    await pass(800);
    expect(shownReply()).toBe(atLimit);
  });

  it('after the limit cut a running answer, the next turn gets its own answer alone', async () => {
    fakeTimers();
    await host.standin.script(CHAT, [
      { stream: { pieces: words(12), gap_ms: 400 } },
      { stream: { pieces: ['The ', 'second ', 'answer.'], gap_ms: 30 } },
    ]);
    const first = sendChatTurn({ text: 'One' });
    await passUntil(() => shownReply() !== '');
    await vi.advanceTimersByTimeAsync(STREAM_WAIT_LIMIT_MS);
    await passUntilSettled(first);
    await passUntilSettled(sendChatTurn({ text: 'Two' }));
    const replies = await storedReplies();
    expect(replies).toHaveLength(2);
    expect(words(12).join('').startsWith(replies[0]!)).toBe(true);
    expect(replies[1]).toBe('The second answer.');
  });

  it('billing settings that never answer hold the turn 3 s, then it goes on without the payment header', async () => {
    fakeTimers();
    host.billingSettings.mockReturnValue(new Promise(() => undefined));
    const turn = sendChatTurn({ text: 'Hello' });
    await pass(100);
    await vi.advanceTimersByTimeAsync(2800);
    expect(await host.standin.requests(CHAT)).toEqual([]);
    await passUntil(async () => (await host.standin.requests(CHAT)).length === 1);
    await passUntilSettled(turn);
    const [request] = await host.standin.requests(CHAT);
    expect(request!.headers).not.toHaveProperty('x-payment-method');
    expect(await storedReplies()).toEqual(['Hello']);
  });
});

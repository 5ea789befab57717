// Benchmark (not a test) of a chat turn's way out: from sendChatTurn to the
// request at the stand-in's proxy, through the real host (the headless
// harness): the conversation, the user message and the placeholder written,
// four listeners registered, the stream command started. Prints its own
// summary with the target; run by scripts/bench.
import { afterAll, describe, expect, it } from 'vitest';
import { sendChatTurn } from '../lib/chat/sendChatTurn';
import { chatDefaults, useChatStore } from '../store/chatStore';
import { useChatHost } from '../test/chatHost';

const host = useChatHost();
const lines: string[] = [];
const CHAT = 'POST proxy /v1/chat/completions';
const RUNS = 21;

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

describe('chat turn', () => {
  afterAll(() => {
    console.log(lines.join('\n'));
  });

  it('sendChatTurn to the request at the stand-in', async () => {
    let started = 0;
    let commandAt = 0;
    let calls: string[] = [];
    host.intercept = (cmd, args) => {
      calls.push(cmd === 'plugin:sql|execute' ? 'write' : cmd === 'plugin:event|listen' ? 'listen' : cmd);
      if (cmd === 'stream_chat_request' && commandAt === 0) commandAt = performance.now();
      void args;
    };
    const toCommand: number[] = [];
    const toStandin: number[] = [];
    for (let run = -1; run < RUNS; run++) {
      useChatStore.setState(chatDefaults());
      await host.standin.clearRequests();
      calls = [];
      commandAt = 0;
      const wallStart = Date.now();
      started = performance.now();
      await sendChatTurn({ text: 'Hi' });
      const [request] = await host.standin.requests(CHAT);
      if (run < 0) continue; // the first turn opens the database
      const upToCommand = calls.slice(0, calls.indexOf('stream_chat_request') + 1);
      expect(upToCommand.filter((c) => c === 'write')).toHaveLength(3);
      expect(upToCommand.filter((c) => c === 'listen')).toHaveLength(4);
      toCommand.push(commandAt - started);
      toStandin.push(request!.time_ms - wallStart);
    }
    lines.push(
      `sendChatTurn to stream_chat_request (3 writes, 4 listeners): median ${median(toCommand).toFixed(1)} ms; ` +
        `to the request at the stand-in: median ${median(toStandin).toFixed(0)} ms (target <= 50 ms)`,
    );
  });
});

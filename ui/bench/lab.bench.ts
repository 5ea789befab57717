// Benchmark (not a test) of the lab's chat turn: `sendTurn` with a
// 20-message history (the chat client's headers and body, the call through
// the host, the reading of the proxy's headers) against a bare
// `http_request` of the very same request, through the real host (the
// headless harness) to the stand-in's computing proxy. 200 of each,
// interleaved; prints the medians and their ratio with the target. Run by
// scripts/bench (40-page-repository.sh).
import { afterAll, describe, expect, it } from 'vitest';
import type { ChatTurn } from '../lib/labTypes';
import { useAccountStandin } from '../test/accountFixture';
import { labPage, PROXY_CHAT } from '../test/labPage';

const fx = useAccountStandin();
const lines: string[] = [];
const RUNS = 200;
const WARM_UP = 10;

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

/** What the page itself sets on a proxy request; the host adds the rest. */
const PAGE_HEADERS = ['content-type', 'x-orva-key', 'authorization', 'x-client-id'];

describe('the lab’s chat turn', () => {
  afterAll(() => console.log(lines.join('\n')));

  it('sendTurn with 20 messages against a bare http_request of the same request', async () => {
    const page = await labPage(fx);
    await fx.standin.proxyTurns();
    const { baseURL, apiKey } = await page.helpers.resolveOrvaCreds();
    const history: ChatTurn[] = [{ role: 'system', content: 'You are a senior consultant. Be concise.' }];
    for (let i = 1; history.length < 20; i++) {
      history.push({ role: 'user', content: `Turn ${i}: server 10.0.${i}.1 on port ${3000 + i}, budget $${i * 10_000}.` });
      if (history.length < 20) history.push({ role: 'assistant', content: `Noted turn ${i}.` });
    }
    await page.helpers.sendTurn(baseURL, apiKey, history, 'gpt-4o-mini');
    const [sent] = await fx.standin.requests(PROXY_CHAT);
    const headers = Object.fromEntries(PAGE_HEADERS.map((h) => [h, sent!.headers[h]!]));
    const req = { url: `${baseURL}/v1/chat/completions`, method: 'POST', headers, body: sent!.body };
    expect((sent!.json as { messages: unknown[] }).messages).toHaveLength(20);

    const turns: number[] = [];
    const bare: number[] = [];
    const tokenRead: number[] = [];
    for (let run = -WARM_UP; run < RUNS; run++) {
      // Interleaved, so all see the same load.
      let t0 = performance.now();
      await page.helpers.sendTurn(baseURL, apiKey, history, 'gpt-4o-mini');
      const turn = performance.now() - t0;
      t0 = performance.now();
      const answer = await page.commands.invoke('http_request', { req });
      const plain = performance.now() - t0;
      expect(answer.status).toBe(200);
      // The one host call sendTurn makes besides the request: the proxy
      // headers' read of the sign-in token (the chat client's, every call).
      t0 = performance.now();
      await page.auth.getAccessToken();
      const read = performance.now() - t0;
      if (run < 0) continue;
      turns.push(turn);
      bare.push(plain);
      tokenRead.push(read);
      if (run % 50 === 0) await fx.standin.clearRequests();
    }
    const ratio = median(turns) / median(bare);
    lines.push(
      `lab sendTurn, 20 messages: median ${median(turns).toFixed(2)} ms; the bare http_request: median ` +
        `${median(bare).toFixed(2)} ms; ratio ${ratio.toFixed(3)} (target <= 1.15, ${RUNS} of each)`,
      `  of which the sign-in token's read through the host: median ${median(tokenRead).toFixed(2)} ms; ` +
        `sendTurn against the token read plus the bare request: ratio ${(median(turns) / (median(bare) + median(tokenRead))).toFixed(3)}`,
    );
  });
});

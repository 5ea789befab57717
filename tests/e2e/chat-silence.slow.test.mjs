// Slow (over two minutes, by design): a proxy that sends its headers and
// then nothing, in the real test build against the OrvaCo stand-in. After
// the chat's 120 s limit the reply is the timeout text, on screen and
// stored, the input is free, and the next question gets its own answer
// alone. A file of its own, so it runs beside the other files.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { dbRows, ENTER, inputFree, lastReplyText, typeInChat } from './lib/chat.mjs';
import { logOut, startSignedIn } from './lib/frame.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
const TIMEOUT_TEXT = 'The model took longer than 2 minutes to respond. The request was cancelled — please try again.';

let standin;
let driver;
let session;

before(async () => {
  standin = await Standin.start();
  driver = await Driver.start({ env: standin.env() });
  session = await driver.newSession();
  await startSignedIn(session, standin);
  await session.waitForTestId('chat-view');
});
after(async () => {
  if (session) await logOut(session).catch(() => undefined);
  await session?.close();
  await driver?.stop();
  await standin?.stop();
});

describe('a silent proxy', () => {
  it('ends the turn after 120 s with the timeout text stored, and the next question is answered alone', async () => {
    await standin.script(CHAT, { stream: { pieces: [], end: 'hang' } });
    await typeInChat(session, 'Are you there?' + ENTER);
    await session.waitForTestId('typing-indicator', 10000);
    await standin.waitForRequest(CHAT);
    await waitFor(async () => (await lastReplyText(session)) === TIMEOUT_TEXT && (await inputFree(session)), {
      timeout: 150000,
      interval: 1000,
      what: 'the timeout text after 120 s',
    });
    const reply = await session.execute('return window.__ovdTest.chat.store.getState().messages.at(-1)');
    assert.deepEqual(await dbRows(session, 'SELECT content FROM messages WHERE id = $1', [reply.id]), [{ content: TIMEOUT_TEXT }]);

    await standin.script(CHAT, { stream: { pieces: ['Here ', 'now.'], gap_ms: 30 } });
    await typeInChat(session, 'And now?' + ENTER);
    await waitFor(async () => (await lastReplyText(session)) === 'Here now.' && (await inputFree(session)), { timeout: 20000, what: 'the next answer' });
  });
});

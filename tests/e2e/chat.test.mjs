// The chat's main road in the real test build against the OrvaCo stand-in,
// driven through the page's test seam (window.__ovdTest): signed in by the
// browser sign-in, a first turn streamed through the proxy and shown as it
// arrives, the reply stored over its placeholder with the proxy's usage
// record, a second turn that sends the whole conversation, Stop during a
// slow answer, and an out-of-credits answer. Every turn frees the input; no
// console line holds a token or the proxy key.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Driver, makeHome, waitFor } from './lib/webdriver.mjs';
import { fakeBrowserEnv, Standin } from './lib/standin.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
/** The picker's models, as the model store would offer them. */
const MODELS = [
  { id: 'gpt-4o-mini', providerKey: 'openai' },
  { id: 'standin-slow', providerKey: 'openai' },
];

let standin;
let home;
let driver;
let session;
let orvaKey;
let accessToken;

async function call(path, ...args) {
  const r = await session.seam(path, ...args);
  assert.equal(r.ok, true, `${path}: ${r.error}`);
  return r.value;
}

async function rows(query, values = []) {
  const r = await session.invoke('plugin:sql|select', { db: 'sqlite:ovd.db', query, values });
  assert.equal(r.ok, true, r.error);
  return r.value;
}

/** The chat store's fields a test reads (its actions do not cross the wire). */
const chatState = () =>
  session.execute(`const s = window.__ovdTest.chat.store.getState();
    return { isLoading: s.isLoading, activeConversationId: s.activeConversationId, messages: s.messages };`);

/** Starts a turn as the Send button does, without waiting for it. */
function beginTurn(text, model = 'gpt-4o-mini') {
  return session.execute(
    `const [text, model] = arguments;
     window.__ovdTest.chat.store.setState({ selectedModelId: model });
     window.__e2eTurn = { done: false };
     window.__ovdTest.chat.sendChatTurn({ text }).then(() => (window.__e2eTurn.done = true));`,
    [text, model],
  );
}

const turnEnded = () =>
  waitFor(() => session.execute('return window.__e2eTurn.done'), { timeout: 20000, what: 'the turn to end' });

before(async () => {
  standin = await Standin.start();
  home = makeHome();
  driver = await Driver.start({ home, env: { ...standin.env(), ...fakeBrowserEnv(join(home, 'browser.jsonl')) } });
  session = await driver.newSession();
  await session.waitForTestId('db-ready', 30000);
  await call('auth.login');
  // As the start-up does after a sign-in: the rows are the signed-in person's.
  await call('accountProfile.syncUserIdFromIdToken');
  accessToken = await call('auth.getAccessToken');
  orvaKey = await call('accountProfile.fetchOrvaKey');
  assert.ok(orvaKey, 'the account has a proxy key');
  await call('settings.setState', { apiMode: 'orva-credits', useProxy: true, orvaApiKey: orvaKey });
  await session.execute('const models = arguments[0]; window.__ovdTest.chat.connectChatServices(() => models);', [MODELS]);
});
after(async () => {
  if (session) await session.seam('auth.logout').catch(() => undefined);
  await session?.close().catch(() => undefined);
  const output = driver?.output ?? '';
  await driver?.stop();
  await standin?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
  for (const secret of [orvaKey, accessToken].filter(Boolean)) {
    assert.equal(output.includes(secret), false, 'a console line holds a token or the proxy key');
  }
});

describe('chat turns in the program', () => {
  let convId;
  let firstReply;

  it('streams the first answer as it arrives and stores it over its placeholder with its usage record', async () => {
    await standin.script(CHAT, {
      stream: { pieces: ['[CTX] recalled budget talk\n', 'Budget ', 'is ', 'approved', '.'], gap_ms: 150 },
    });
    await beginTurn('What did we decide about the budget?');

    // While it streams: the placeholder is stored empty and the store shows a growing prefix.
    const full = '[CTX] recalled budget talk\nBudget is approved.';
    const partial = await waitFor(
      async () => {
        const s = await chatState();
        const text = s.messages.find((m) => m.role === 'assistant')?.content ?? '';
        return s.isLoading && text !== '' && text !== full ? text : null;
      },
      { interval: 20, what: 'part of the answer on screen' },
    );
    assert.ok(full.startsWith(partial));
    const [placeholder] = await rows("SELECT id, content FROM messages WHERE role = 'assistant'");
    assert.equal(placeholder.content, '');
    await turnEnded();

    const state = await chatState();
    assert.equal(state.isLoading, false);
    convId = state.activeConversationId;
    const [user, reply] = state.messages;
    assert.equal(reply.id, placeholder.id);
    assert.equal(reply.content, full);
    firstReply = reply;

    const [request] = await standin.requests(CHAT);
    assert.equal(request.headers['x-orva-key'], orvaKey);
    assert.equal(request.headers.authorization, 'Bearer ' + accessToken);
    assert.equal(request.headers['x-orva-conversation-id'], convId);
    assert.deepEqual(
      request.json.messages.slice(1),
      [{ role: 'user', content: 'What did we decide about the budget?' }],
    );
    assert.equal(request.json.stream, true);

    const stored = await rows('SELECT * FROM messages WHERE conv_id = $1 ORDER BY ts, role DESC', [convId]);
    assert.deepEqual(
      stored.map((m) => [m.id, m.role, m.content]),
      [
        [user.id, 'user', 'What did we decide about the budget?'],
        [reply.id, 'assistant', 'Budget is approved.'],
      ],
    );
    const usage = stored[1];
    assert.equal(usage.tokens_saved, 40);
    assert.equal(usage.recall_count, 1);
    assert.equal(usage.model_used, 'gpt-4o-mini');
    assert.equal(usage.customer_type, 'credit');
    assert.equal(usage.first_turn, 0);
    assert.match(usage.request_id, /^req-standin-\d+$/);
    assert.ok(usage.customer_charge > 0 && usage.balance_after > 0, 'the charge and the balance are stored');
    // The non-ASCII header the host drops leaves the rest of the record intact.
    assert.equal(JSON.parse(usage.qrn_data).confidence, 87);
  });

  it('sends the whole conversation at the second turn', async () => {
    await standin.clearRequests();
    await beginTurn('And the roadmap?');
    await turnEnded();
    const [request] = await standin.requests(CHAT);
    assert.deepEqual(request.json.messages.slice(1), [
      { role: 'user', content: 'What did we decide about the budget?' },
      { role: 'assistant', content: firstReply.content },
      { role: 'user', content: 'And the roadmap?' },
    ]);
    const stored = await rows("SELECT content FROM messages WHERE conv_id = $1 AND role = 'assistant' ORDER BY ts", [convId]);
    assert.equal(stored.length, 2);
    assert.notEqual(stored[1].content, '');
    assert.equal((await chatState()).isLoading, false);
  });

  it('Stop during a slow answer stores what was shown and frees the input', async () => {
    await beginTurn('Count slowly', 'standin-slow');
    const shown = await waitFor(
      // The reply's own text: until its placeholder is added the last message is the prompt.
      async () => {
        const last = (await chatState()).messages.at(-1);
        return (last?.role === 'assistant' && last.content.length >= 4) || null;
      },
      { interval: 20, what: 'the first pieces' },
    );
    assert.ok(shown);
    await call('chat.stopChatTurn');
    await turnEnded();
    const state = await chatState();
    assert.equal(state.isLoading, false);
    const reply = state.messages.at(-1);
    assert.match(reply.content, /^0 1 /);
    assert.ok(!reply.content.includes('49'), 'the answer was cut');
    const [row] = await rows('SELECT content FROM messages WHERE id = $1', [reply.id]);
    // Stored as shown, without the context tags and the trailing space.
    assert.equal(row.content, reply.content.trim());
  });

  it('an out-of-credits answer is the stored reply and opens the buy-credits dialog', async () => {
    await standin.script(CHAT, { status: 402, json: { error: { message: 'Insufficient balance' } } });
    await beginTurn('One more');
    await turnEnded();
    const reply = (await chatState()).messages.at(-1);
    assert.match(reply.content, /^⚠️ You are out of credits\. Top up at .+ to continue\.$/);
    const [row] = await rows('SELECT content, tokens_saved FROM messages WHERE id = $1', [reply.id]);
    assert.deepEqual(row, { content: reply.content, tokens_saved: 0 });
    assert.equal(
      await session.execute('return window.__ovdTest.settings.getState().showBuyCreditsModal'),
      true,
    );
  });
});

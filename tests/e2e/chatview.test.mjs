// The chat view's main road in the real test build against the OrvaCo
// stand-in, as a user walks it: a fresh start signed out, the sign-in
// through the fake browser and the welcome with credits, then a prompt
// typed into the chat and sent with Enter. The conversation appears in the
// sidebar titled from the prompt, the typing indicator shows, the answer
// grows on screen without its context-tag line and is stored with its usage
// record, and the title bar's balance follows the proxy. A second turn
// sends the whole history. Screenshots of each state in both languages.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { saveScreen, screens, useLanguage } from './lib/screens.mjs';
import { fakeBrowserEnv, Standin } from './lib/standin.mjs';
import { Driver, makeHome, waitFor } from './lib/webdriver.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
const ENTER = '\uE007';
/** The first prompt, typed on two lines; the conversation is titled from it. */
const PROMPT = 'What did we decide\nabout the budget?';
const SHIFT = '\uE008';

let standin;
let home;
let driver;
let session;

const click = (selector) =>
  session.execute('const el = document.querySelector(arguments[0]); if (!el) throw new Error("no " + arguments[0]); el.click();', [selector]);
const textOf = (selector) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null', [selector]);
const textsOf = (selector) =>
  session.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', [selector]);
const pathOf = async () => new URL(await session.url()).pathname;

async function rows(query, values = []) {
  const r = await session.invoke('plugin:sql|select', { db: 'sqlite:ovd.db', query, values });
  assert.equal(r.ok, true, r.error);
  return r.value;
}

/** Types into the chat input as the keyboard does. */
async function type(text) {
  const input = await session.find('chat-input');
  assert.ok(input, 'the chat input is there');
  await session.sendKeys(input, text);
}

const chatLoading = () => session.execute('return window.__ovdTest.chat.store.getState().isLoading');

before(async () => {
  standin = await Standin.start();
  home = makeHome();
  driver = await Driver.start({ home, env: { ...standin.env(), ...fakeBrowserEnv(join(home, 'browser.jsonl')) } });
  session = await driver.newSession();
});
after(async () => {
  await session?.close().catch(() => undefined);
  await driver?.stop();
  await standin?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
});

describe('the chat view in the program', () => {
  let convId;

  it('signs in on a fresh start and opens the empty chat with the profile\'s balance', async () => {
    await session.waitForTestId('onboarding-view', 30000);
    await click('[data-testid="signin-button"]');
    await session.waitForTestId('get-started-view', 30000);
    await click('[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('chat-view');
    assert.equal(await pathOf(), '/chat');
    await waitFor(async () => (await textOf('[data-testid="balance-pill"]'))?.includes('$25.0000'), { what: 'the balance' });
    assert.match(await textOf('[data-testid="chat-empty"]'), /Start a new conversation/);
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="send-button"]\').disabled'), true);
    await screens(session, 'chat-empty');
  });

  it('sends a typed prompt with Enter and shows the answer as it streams, then stores it', async () => {
    await standin.script(CHAT, {
      stream: { pieces: ['[CTX] recalled budget talk\n', 'The ', 'budget ', 'for ', '2026 ', 'is ', '**approved**', '.'], gap_ms: 250 },
    });
    await type('What did we decide');
    await type(SHIFT + ENTER + SHIFT);
    await type('about the budget?');
    assert.equal(
      await session.execute('return document.querySelector(\'[data-testid="chat-input"]\').value'),
      'What did we decide\nabout the budget?',
    );
    await type(ENTER);

    // The conversation titled from the prompt, the user's bubble, the typing indicator.
    await session.waitForTestId('typing-indicator', 5000);
    assert.deepEqual(await textsOf('[data-testid="conversation-entry"]'), [PROMPT]);
    assert.equal(await textOf('[data-testid="message-bubble"][data-role="user"]'), 'What did we decide\nabout the budget?');
    assert.equal(await session.execute('return !!document.querySelector(\'[data-testid="stop-button"]\')'), true);

    // The text grows tick by tick; the context-tag line is never on screen.
    const seen = new Set();
    const reply = '[data-testid="message-bubble"][data-role="assistant"] [data-testid="message-content"]';
    await waitFor(
      async () => {
        const text = await textOf(reply);
        if (text) seen.add(text);
        return text !== null && text !== '' && (await chatLoading()) && seen.size >= 2;
      },
      { interval: 30, timeout: 10000, what: 'the answer growing on screen' },
    );
    await saveScreen(session, 'chat-streaming-en-dark');
    await waitFor(async () => !(await chatLoading()), { timeout: 20000, what: 'the turn to end' });
    seen.add(await textOf(reply));
    for (const text of seen) assert.equal(text.includes('[CTX]'), false, `a context tag on screen: ${text}`);
    assert.equal(await textOf(reply), 'The budget for 2026 is approved.');
    assert.equal(await textOf(`${reply} strong`), 'approved');

    // The stored rows: the placeholder's id kept, every usage column from the proxy.
    const state = await session.execute(
      'const s = window.__ovdTest.chat.store.getState(); return { id: s.activeConversationId, messages: s.messages };',
    );
    convId = state.id;
    const stored = await rows('SELECT * FROM messages WHERE conv_id = $1 ORDER BY ts, role DESC', [convId]);
    assert.deepEqual(
      stored.map((m) => [m.id, m.role, m.content]),
      state.messages.map((m) => [m.id, m.role, m.role === 'user' ? 'What did we decide\nabout the budget?' : 'The budget for 2026 is **approved**.']),
    );
    const usage = stored[1];
    assert.equal(usage.tokens_saved, 40);
    assert.equal(usage.model_used, 'gpt-4o-mini');
    assert.match(usage.request_id, /^req-standin-\d+$/);
    assert.equal(usage.balance_after, 24.9992);
    const [conversation] = await rows('SELECT title FROM conversations WHERE id = $1', [convId]);
    assert.equal(conversation.title, PROMPT);

    // The request as the pipeline builds it, the balance as the proxy reported it.
    const [request] = await standin.requests(CHAT);
    assert.equal(request.headers['x-orva-conversation-id'], convId);
    assert.deepEqual(request.json.messages.slice(1), [{ role: 'user', content: 'What did we decide\nabout the budget?' }]);
    await waitFor(async () => (await textOf('[data-testid="balance-pill"]'))?.includes('$24.9992'), { what: 'the balance after the answer' });
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="chat-input"]\').disabled'), false);
    await screens(session, 'chat-answered');
  });

  it('sends the second turn in the same conversation with the whole history', async () => {
    await standin.script(CHAT, { stream: { pieces: ['Yes, ', 'in January.'], gap_ms: 60 } });
    await type('Was it in January?' + ENTER);
    await waitFor(async () => (await textsOf('[data-testid="message-bubble"]')).length === 4 && !(await chatLoading()), {
      timeout: 20000,
      what: 'the second answer',
    });
    const [first, second] = await standin.requests(CHAT);
    assert.equal(second.headers['x-orva-conversation-id'], convId);
    assert.ok(second.headers['x-client-request-id'], 'the second request has its id');
    assert.notEqual(second.headers['x-client-request-id'], first.headers['x-client-request-id']);
    assert.deepEqual(
      second.json.messages.slice(1).map((m) => m.role),
      ['user', 'assistant', 'user'],
    );
    assert.equal(second.json.messages.at(-1).content, 'Was it in January?');
    const stored = await rows("SELECT first_turn FROM messages WHERE conv_id = $1 AND role = 'assistant' ORDER BY ts", [convId]);
    assert.equal(stored.at(-1).first_turn, 0);
    assert.deepEqual(await textsOf('[data-testid="conversation-entry"]'), [PROMPT]);
  });

  it('shows the sidebar menu, the rename field and the quick commands', async () => {
    await session.execute(`const el = document.querySelector('[data-testid="conversation-entry"]');
      const r = el.getBoundingClientRect();
      el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: r.left + 40, clientY: r.bottom }));`);
    await session.waitForTestId('conversation-menu');
    await screens(session, 'chat-sidebar-menu', { themes: ['dark'] });
    await click('[data-testid="conversation-menu"] [role="menuitem"]');
    await session.waitForTestId('rename-input');
    await screens(session, 'chat-sidebar-rename', { themes: ['dark'] });
    const field = await session.find('rename-input');
    await session.execute('document.querySelector(\'[data-testid="rename-input"]\').select()');
    await session.sendKeys(field, 'Budget 2026' + ENTER);
    await waitFor(async () => (await textsOf('[data-testid="conversation-entry"]'))[0] === 'Budget 2026', { what: 'the new title' });
    await waitFor(async () => (await rows('SELECT title FROM conversations WHERE id = $1', [convId]))[0]?.title === 'Budget 2026', {
      what: 'the stored title',
    });

    await click('[data-testid="quick-commands"]');
    await screens(session, 'chat-quick-commands', { themes: ['dark', 'light'] });
    await click('[data-testid="quick-commands"]');
    await useLanguage(session, 'en');
  });
});

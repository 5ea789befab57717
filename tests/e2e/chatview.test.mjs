// The chat's main road in the real test build against the OrvaCo stand-in,
// as a user walks it: a fresh start signed out, the sign-in through the fake
// browser and the welcome with credits, then prompts typed into the chat and
// sent with Enter. The conversation appears in the sidebar titled from the
// prompt, the typing indicator shows, the answer grows on screen without
// its context-tag line and is stored over its placeholder with the proxy's
// usage record, and the title bar's balance follows the proxy. Later turns
// send the whole history; the fifth question has the conversation titled;
// Stop keeps what was shown; after a restart the conversation and every
// widget of a reply come back from the stored rows; a long conversation
// keeps a reader who scrolled up in place while a reply streams and follows
// it from the bottom; a quick question asked in the Alt+L window is stored
// and opened in the main window, Escape hides that window with its answer
// kept, and with main closed, open in main brings a new main window. No
// console line holds a token or the proxy key. Screenshots of each state in
// both languages and themes.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { askInChat, chatState as chatStateOf, dbRows, ENTER, inputFree as inputFreeOf, REPLY, typeInChat } from './lib/chat.mjs';
import { click, goTo, openQuickChatWindow, pathOf, pressAltL } from './lib/frame.mjs';
import { saveScreen, screens, useLanguage, useTheme } from './lib/screens.mjs';
import { fakeBrowserEnv, Standin } from './lib/standin.mjs';
import { textOf } from './lib/usageSession.mjs';
import { Driver, makeHome, waitFor } from './lib/webdriver.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
const SHIFT = '\uE008';
const END = '\uE010';
const BACKSPACE = '\uE003';
const ESCAPE = '\uE00C';
/** The first prompt, typed on two lines; the conversation is titled from it. */
const PROMPT = 'What did we decide\nabout the budget?';
/** The first line of the automatic title request's system message. */
const TITLE_PROMPT = 'return a short, descriptive title for it';

let standin;
let home;
let driver;
let session;
/** Every token and key the program held: none may reach a console line. */
const secrets = new Set();

const textsOf = (selector) =>
  session.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', [selector]);
const present = (selector) => session.execute('return !!document.querySelector(arguments[0])', [selector]);
const rows = (query, values) => dbRows(session, query, values);
const chatState = () => chatStateOf(session);
const inputFree = () => inputFreeOf(session);
const type = (text) => typeInChat(session, text);
const ask = (text) => askInChat(session, text);

const quickVisible = async () => (await session.invoke('plugin:window|is_visible', { label: 'quickchat' })).value;
/** The WebDriver handle of the window with this label; the session is left on it. */
async function windowOf(label) {
  for (const handle of await session.handles()) {
    await session.switchTo(handle);
    if ((await session.execute('return window.__OVD__?.label ?? null')) === label) return handle;
  }
  throw new Error(`no window ${label}`);
}

const titleRequests = async () => (await standin.requests(CHAT)).filter((r) => r.body.includes(TITLE_PROMPT));

before(async () => {
  standin = await Standin.start();
  home = makeHome();
  driver = await Driver.start({ home, env: { ...standin.env(), ...fakeBrowserEnv(join(home, 'browser.jsonl')) } });
  session = await driver.newSession();
});
after(async () => {
  await session?.close().catch(() => undefined);
  const output = driver?.output ?? '';
  await driver?.stop();
  await standin?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
  for (const secret of secrets) assert.equal(output.includes(secret), false, 'a console line holds a token or the proxy key');
});

describe('the chat view in the program', () => {
  let convId;
  let firstReply;

  it('signs in on a fresh start and opens the empty chat with the profile\'s balance', async () => {
    await session.waitForTestId('onboarding-view', 30000);
    await click(session, '[data-testid="signin-button"]');
    await session.waitForTestId('get-started-view', 30000);
    await click(session, '[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('chat-view');
    assert.equal(await pathOf(session), '/chat');
    await waitFor(async () => (await textOf(session, '[data-testid="balance-pill"]'))?.includes('$25.0000'), { what: 'the balance' });
    assert.match(await textOf(session, '[data-testid="chat-empty"]'), /Start a new conversation/);
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="send-button"]\').disabled'), true);
    await screens(session, 'chat-empty');
  });

  it('sends a typed prompt with Enter and shows the answer as it streams, then stores it over its placeholder', async () => {
    await standin.script(CHAT, {
      stream: { pieces: ['[CTX] recalled budget talk\n', 'The ', 'budget ', 'for ', '2026 ', 'is ', '**approved**', '.'], gap_ms: 400 },
    });
    await type('What did we decide');
    await type(SHIFT + ENTER + SHIFT);
    await type('about the budget?');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="chat-input"]\').value'), PROMPT);
    await type(ENTER);

    // The conversation titled from the prompt, the user's bubble, the typing indicator.
    await session.waitForTestId('typing-indicator', 5000);
    assert.deepEqual(await textsOf('[data-testid="conversation-entry"]'), [PROMPT]);
    assert.equal(await textOf(session, '[data-testid="message-bubble"][data-role="user"]'), PROMPT);
    assert.equal(await present('[data-testid="stop-button"]'), true);
    convId = (await chatState()).activeConversationId;
    // The placeholder is stored empty while the answer streams.
    const placeholder = await waitFor(async () => (await rows("SELECT id, content FROM messages WHERE conv_id = $1 AND role = 'assistant'", [convId]))[0], {
      what: 'the stored placeholder',
    });
    assert.equal(placeholder.content, '');

    // The text grows tick by tick; the context-tag line is never on screen.
    const seen = new Set();
    await waitFor(
      async () => {
        const text = await textOf(session, REPLY);
        if (text) seen.add(text);
        return text !== null && text !== '' && (await chatState()).isLoading && seen.size >= 2;
      },
      { interval: 30, timeout: 10000, what: 'the answer growing on screen' },
    );
    // Both languages while it streams (the pieces come 400 ms apart).
    await saveScreen(session, 'chat-streaming-en-dark');
    await useLanguage(session, 'nb');
    await saveScreen(session, 'chat-streaming-nb-dark');
    await useLanguage(session, 'en');
    await waitFor(inputFree, { timeout: 20000, what: 'the turn to end' });
    seen.add(await textOf(session, REPLY));
    for (const text of seen) assert.equal(text.includes('[CTX]'), false, `a context tag on screen: ${text}`);
    assert.equal(await textOf(session, REPLY), 'The budget for 2026 is approved.');
    assert.equal(await textOf(session, `${REPLY} strong`), 'approved');

    // The stored rows: the placeholder's id kept, the text without its tags, every usage column from the proxy.
    const state = await chatState();
    firstReply = state.messages[1];
    assert.equal(firstReply.id, placeholder.id);
    const stored = await rows('SELECT * FROM messages WHERE conv_id = $1 ORDER BY ts, role DESC', [convId]);
    assert.deepEqual(
      stored.map((m) => [m.id, m.role, m.content]),
      [
        [state.messages[0].id, 'user', PROMPT],
        [placeholder.id, 'assistant', 'The budget for 2026 is **approved**.'],
      ],
    );
    const usage = stored[1];
    assert.equal(usage.tokens_saved, 40);
    assert.equal(usage.recall_count, 1);
    assert.equal(usage.model_used, 'gpt-4o-mini');
    assert.equal(usage.customer_type, 'credit');
    // The first turn, but with a recall: not counted as a first turn.
    assert.equal(usage.first_turn, 0);
    assert.match(usage.request_id, /^req-standin-\d+$/);
    assert.equal(usage.balance_after, 24.9992);
    // The non-ASCII header the host drops leaves the rest of the record intact.
    assert.equal(JSON.parse(usage.qrn_data).confidence, 87);
    const [conversation] = await rows('SELECT title FROM conversations WHERE id = $1', [convId]);
    assert.equal(conversation.title, PROMPT);

    // The request as the pipeline builds it, the balance as the proxy reported it.
    const token = await session.seam('auth.getAccessToken');
    const { orva_key: orvaKey } = await standin.state();
    secrets.add(token.value);
    secrets.add(orvaKey);
    const [request] = await standin.requests(CHAT);
    assert.equal(request.headers['x-orva-key'], orvaKey);
    assert.equal(request.headers.authorization, `Bearer ${token.value}`);
    assert.equal(request.headers['x-orva-conversation-id'], convId);
    assert.equal(request.json.stream, true);
    assert.deepEqual(request.json.messages.slice(1), [{ role: 'user', content: PROMPT }]);
    await waitFor(async () => (await textOf(session, '[data-testid="balance-pill"]'))?.includes('$24.9992'), { what: 'the balance after the answer' });
    await screens(session, 'chat-answered');
  });

  it('sends the second turn in the same conversation with the whole history', async () => {
    await standin.script(CHAT, { stream: { pieces: ['Yes, ', 'in January.'], gap_ms: 60 } });
    await ask('Was it in January?');
    const [first, second] = await standin.requests(CHAT);
    assert.equal(second.headers['x-orva-conversation-id'], convId);
    assert.ok(second.headers['x-client-request-id'], 'the second request has its id');
    assert.notEqual(second.headers['x-client-request-id'], first.headers['x-client-request-id']);
    // The reply as the store held it, context tags included.
    assert.deepEqual(second.json.messages.slice(1), [
      { role: 'user', content: PROMPT },
      { role: 'assistant', content: firstReply.content },
      { role: 'user', content: 'Was it in January?' },
    ]);
    const stored = await rows("SELECT first_turn FROM messages WHERE conv_id = $1 AND role = 'assistant' ORDER BY ts", [convId]);
    assert.equal(stored.at(-1).first_turn, 0);
    assert.deepEqual(await textsOf('[data-testid="conversation-entry"]'), [PROMPT]);
  });

  it('has the conversation titled at its fifth question, once', async () => {
    await standin.script(CHAT, {
      when: { body_contains: TITLE_PROMPT },
      json: { choices: [{ index: 0, message: { role: 'assistant', content: 'Title: "Budget Approval Timeline."' } }] },
    });
    // The stand-in's own answer repeats the question's words.
    await ask('Who signed it off?');
    await ask('When is the review?');
    assert.deepEqual(await titleRequests(), []);
    await ask('What comes next?');
    const [request] = await waitFor(async () => {
      const r = await titleRequests();
      return r.length > 0 ? r : null;
    }, { what: 'the title request' });
    // The last four messages, each cut to 400 characters, then the closing request.
    assert.deepEqual(
      request.json.messages.slice(1).map((m) => m.role),
      ['user', 'assistant', 'user', 'assistant', 'user'],
    );
    assert.equal(request.json.model, 'gpt-4o-mini');
    await waitFor(async () => (await textsOf('[data-testid="conversation-entry"]'))[0] === 'Budget Approval Timeline', {
      what: 'the title in the sidebar',
    });
    await waitFor(async () => (await rows('SELECT title FROM conversations WHERE id = $1', [convId]))[0]?.title === 'Budget Approval Timeline', {
      what: 'the stored title',
    });
    await ask('And after that?');
    // The sixth sends none (checked again at the end of the file, long after this turn).
    assert.equal((await titleRequests()).length, 1);
  });

  it('Stop keeps what was shown of a slow answer, and "[Stopped]" for a silent one; both free the input', async () => {
    const words = Array.from({ length: 40 }, (_, i) => `${i} `);
    await standin.script(CHAT, { stream: { pieces: words, gap_ms: 300 } });
    const before = (await chatState()).messages.length;
    await type('Count slowly' + ENTER);
    await waitFor(
      async () => {
        const { messages } = await chatState();
        return messages.length === before + 2 && messages.at(-1).content.length >= 4;
      },
      { interval: 20, what: 'the first pieces' },
    );
    await click(session, '[data-testid="stop-button"]');
    await waitFor(inputFree, { what: 'the input freed' });
    const slow = (await chatState()).messages.at(-1);
    assert.match(slow.content, /^0 1 /);
    assert.ok(!slow.content.includes('39'), 'the answer was cut');
    assert.equal((await textsOf(REPLY)).at(-1), slow.content.trim());
    const [slowRow] = await rows('SELECT content FROM messages WHERE id = $1', [slow.id]);
    // Stored as shown, without the trailing space.
    assert.equal(slowRow.content, slow.content.trim());

    await standin.script(CHAT, { stream: { pieces: [], end: 'hang' } });
    await type('Say nothing' + ENTER);
    await session.waitForTestId('typing-indicator', 10000);
    await standin.waitForRequest((r) => r.endpoint === CHAT && r.body.includes('Say nothing'));
    await click(session, '[data-testid="stop-button"]');
    await waitFor(inputFree, { what: 'the input freed' });
    const silent = (await chatState()).messages.at(-1);
    assert.equal(silent.content, '[Stopped]');
    assert.equal((await textsOf(REPLY)).at(-1), '[Stopped]');
    assert.deepEqual(await rows('SELECT content FROM messages WHERE id = $1', [silent.id]), [{ content: '[Stopped]' }]);
  });

  it('shows the sidebar menu, the rename field and the quick commands', async () => {
    await session.execute(`const el = document.querySelector('[data-testid="conversation-entry"]');
      const r = el.getBoundingClientRect();
      el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: r.left + 40, clientY: r.bottom }));`);
    await session.waitForTestId('conversation-menu');
    await screens(session, 'chat-sidebar-menu', { themes: ['dark'] });
    await click(session, '[data-testid="conversation-menu"] [role="menuitem"]');
    await session.waitForTestId('rename-input');
    await screens(session, 'chat-sidebar-rename', { themes: ['dark'] });
    const field = await session.find('rename-input');
    await session.execute('document.querySelector(\'[data-testid="rename-input"]\').select()');
    await session.sendKeys(field, 'Budget 2026' + ENTER);
    await waitFor(async () => (await textsOf('[data-testid="conversation-entry"]'))[0] === 'Budget 2026', { what: 'the new title' });
    await waitFor(async () => (await rows('SELECT title FROM conversations WHERE id = $1', [convId]))[0]?.title === 'Budget 2026', {
      what: 'the stored title',
    });

    await click(session, '[data-testid="quick-commands"]');
    await screens(session, 'chat-quick-commands', { themes: ['dark', 'light'] });
    await click(session, '[data-testid="quick-commands"]');
  });

  it('after a restart reloads the conversation and every widget of a reply from the stored rows', async () => {
    const before = await rows('SELECT id, role, content FROM messages WHERE conv_id = $1 ORDER BY ts, role DESC', [convId]);
    await session.close();
    // The program ends with its session; the next one starts alone (one keyring, one Alt+L).
    await waitFor(() => driver.programPids().length === 0, { timeout: 20000, what: 'the program to end' });
    session = await driver.newSession();
    await session.waitForTestId('chat-view', 30000);
    await waitFor(async () => (await textsOf('[data-testid="conversation-entry"]')).includes('Budget 2026'), { what: 'the stored conversation' });
    assert.equal(await present('[data-testid="message-bubble"]'), false);
    // Nothing loaded yet, but the user has chatted: analytics does not ask for a first message.
    await goTo(session, '/analytics');
    await session.waitForTestId('welcome-cta');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="welcome-cta"]\').dataset.state'), 'chatted');
    assert.doesNotMatch(await textOf(session, '[data-testid="scaling-proof"]'), /Send a few messages|send your first message/);
    await screens(session, 'analytics-after-restart', { themes: ['dark'] });
    await goTo(session, '/chat');
    await session.waitForTestId('chat-view');
    await session.execute(
      '[...document.querySelectorAll(\'[data-testid="conversation-entry"]\')].find((e) => e.textContent === "Budget 2026").click()',
    );
    await waitFor(async () => (await textsOf('[data-testid="message-bubble"]')).length === before.length, { what: 'the messages' });
    assert.deepEqual(
      (await chatState()).messages.map((m) => [m.id, m.role, m.content]),
      before.map((m) => [m.id, m.role, m.content]),
    );
    assert.equal((await textsOf(REPLY))[0], 'The budget for 2026 is approved.');

    // The first reply's details: every widget from its stored usage record.
    await click(session, '[data-testid="message-details-toggle"]');
    await session.waitForTestId('reply-widgets');
    await session.execute('document.querySelector(\'[data-testid="reply-widgets"]\').scrollIntoView({ block: "center" })');
    // The welcome-back toast of the start has gone before the screenshots.
    await waitFor(async () => !(await present('[data-testid="welcome-back-toast"]')), { what: 'the welcome-back toast to go' });
    const widgets = await session.execute(`const w = document.querySelector('[data-testid="reply-widgets"]');
      return [...w.children].map((c) => c.dataset.testid ?? c.querySelector('[data-testid]')?.dataset.testid);`);
    assert.deepEqual(widgets, ['recall-badge', 'compression-badge', 'savings-box', 'routed-model', 'qrn-badge']);
    assert.match(await textOf(session, '[data-testid="recall-badge"]'), /Recall: 1 memory/);
    assert.match(await textOf(session, '[data-testid="compression-badge"]'), /100 → 60 tokens.*60%/);
    assert.match(await textOf(session, '[data-testid="savings-box"]'), /Charged.*\$0\.000800/);
    assert.match(await textOf(session, '[data-testid="qrn-badge"]'), /High Trust/);
    assert.equal(await textOf(session, '[data-testid="routed-model"]'), 'gpt-4o-mini');

    await click(session, '[data-testid="savings-toggle"]');
    await click(session, '[data-testid="recall-toggle"]');
    await session.waitForTestId('recall-popover');
    assert.match(await textOf(session, '[data-testid="recall-card"]'), /#1.*from turn 3.*82% match/);
    await screens(session, 'chat-details-recall');
    await click(session, '[data-testid="recall-close"]');

    await click(session, '[data-testid="qrn-toggle"]');
    await session.waitForTestId('qrn-panel');
    assert.match(await textOf(session, '[data-testid="qrn-confidence"]'), /87% — High Trust/);
    await screens(session, 'chat-details-qrn-popover');
    await click(session, '[data-testid="qrn-close"]');

    // In demo mode the panel starts open, under the reply.
    await session.execute('window.__ovdTest.settings.setState({ demoMode: true })');
    await click(session, '[data-testid="message-details-toggle"]');
    await click(session, '[data-testid="message-details-toggle"]');
    await session.waitForTestId('qrn-panel');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="qrn-badge"]\').dataset.layout'), 'inline');
    await screens(session, 'chat-details-qrn-inline');
    await session.execute('window.__ovdTest.settings.setState({ demoMode: false })');
    assert.equal((await titleRequests()).length, 1, 'the sixth question sent no title request');
  });

  it('opens a long conversation at its end with only the bubbles near the view in the page, and follows a new answer there', async () => {
    const count = 300;
    await session.executeAsync(
      `const [count, done] = arguments;
       const p = window.__ovdTest.persistence;
       const start = Date.now() - count * 60000;
       (async () => {
         await p.saveConversation({ id: 'long-conv', title: 'Long history', createdAt: new Date(start).toISOString(), updatedAt: new Date().toISOString() });
         for (let i = 0; i < count; i += 50) {
           await Promise.all(Array.from({ length: Math.min(50, count - i) }, (_, k) => p.saveMessage({
             id: 'long-' + (i + k), convId: 'long-conv', role: (i + k) % 2 ? 'assistant' : 'user',
             content: 'Message ' + (i + k) + ' of the long history.', ts: new Date(start + (i + k) * 60000).toISOString() })));
         }
         await window.__ovdTest.chat.store.getState().loadFromDb();
       })().then(() => done(null), (e) => done(String(e)));`,
      [count],
    );
    await waitFor(async () => (await textsOf('[data-testid="conversation-entry"]')).includes('Long history'), { what: 'the long conversation listed' });
    await session.execute('[...document.querySelectorAll(\'[data-testid="conversation-entry"]\')].find((e) => e.textContent === "Long history").click()');
    /** Whether the bubble of that message is in the page and fully in the list's view. */
    const inView = (id) =>
      session.execute(
        `const b = document.querySelector('[data-message-id="' + arguments[0] + '"]');
         const l = document.querySelector('[data-testid="message-list"]').getBoundingClientRect();
         if (!b) return false;
         const r = b.getBoundingClientRect();
         return r.top >= l.top && r.bottom <= l.bottom + 1;`,
        [id],
      );
    await waitFor(() => inView(`long-${count - 1}`), { what: 'the last message in view' });
    const rendered = (await textsOf('[data-testid="message-bubble"]')).length;
    assert.ok(rendered > 0 && rendered < 60, `${rendered} bubbles in the page`);
    await session.execute('document.querySelector(\'[data-testid="message-list"]\').scrollTop = 0');
    await waitFor(() => inView('long-0'), { what: 'the first message in view after scrolling up' });
    await session.execute('const l = document.querySelector(\'[data-testid="message-list"]\'); l.scrollTop = l.scrollHeight;');
    await waitFor(() => inView(`long-${count - 1}`), { what: 'back at the end' });

    await standin.script(CHAT, { stream: { pieces: Array.from({ length: 12 }, (_, i) => `Line ${i} of the answer.\n`), gap_ms: 40 } });
    const reply = await ask('One more question');
    await waitFor(() => inView(reply.id), { what: 'the new answer followed to the end' });
  });

  it('in the long conversation, keeps a reader who scrolled up where they are while a reply streams in, and follows it again from the bottom', async () => {
    const list = (expression) =>
      session.execute(`const l = document.querySelector('[data-testid="message-list"]'); return ${expression};`);
    const fromBottom = () => list('l.scrollHeight - l.scrollTop - l.clientHeight');
    /** The lines of the streaming reply the store holds so far. */
    const replyLines = async () => ((await chatState()).messages.at(-1)?.content.match(/\n/g) ?? []).length;
    // Far more lines than the test waits for: the stream only bounds it, Stop ends it.
    await standin.script(CHAT, { stream: { pieces: Array.from({ length: 400 }, (_, i) => `Streamed line ${i}.\n`), gap_ms: 50 } });
    const before = (await chatState()).messages.length;
    await type('Tell me a long story' + ENTER);
    await waitFor(async () => (await chatState()).messages.length === before + 2 && (await replyLines()) >= 3, { what: 'the reply streaming' });

    // The reader scrolls up past the follow distance, to a bubble above the
    // reply. A follow decided just before the scroll still runs at the next
    // frame (the rule is taken when the text changes), so the reader scrolls
    // again until the place holds over two frames, as a reader would.
    await waitFor(
      () =>
        session.executeAsync(`const done = arguments[0];
          const l = document.querySelector('[data-testid="message-list"]');
          l.scrollTop = l.scrollHeight - l.clientHeight - 400;
          requestAnimationFrame(() => requestAnimationFrame(() => done(l.scrollHeight - l.scrollTop - l.clientHeight > 120)));`),
      { what: 'the list scrolled up' },
    );
    /** The top of the bubble at the top of the list's view, with its message id. */
    const topBubble = () =>
      session.execute(`const l = document.querySelector('[data-testid="message-list"]').getBoundingClientRect();
        const b = [...document.querySelectorAll('[data-testid="message-bubble"]')].find((e) => e.getBoundingClientRect().bottom > l.top + 1);
        return b ? [b.dataset.messageId, Math.round(b.getBoundingClientRect().top)] : null;`);
    const read = await topBubble();
    const seen = await replyLines();
    await waitFor(async () => (await replyLines()) >= seen + 10, { what: 'ten more lines streamed in' });
    assert.deepEqual(await topBubble(), read, 'the bubble being read stays where it was');
    assert.ok((await fromBottom()) > 120, 'the list was not pulled to the end');

    // Back at the bottom, the list follows the growing reply again.
    await list('(l.scrollTop = l.scrollHeight, null)');
    const atBottom = await replyLines();
    await waitFor(async () => (await replyLines()) >= atBottom + 10 && (await fromBottom()) < 120, { what: 'the end followed as the reply grew' });
    await click(session, '[data-testid="stop-button"]');
    await waitFor(inputFree, { what: 'the input freed' });
  });

  it('asks a quick question in the Alt+L window, stores it in a ⚡ conversation and opens it in the main window', async (t) => {
    if (driver.output.includes('Alt+L could not be registered')) return t.skip('the global shortcut is not part of this build');
    await goTo(session, '/dashboard');
    const main = (await session.handles())[0];
    await openQuickChatWindow(session);
    const quick = await waitFor(async () => (await session.handles()).find((h) => h !== main), { what: 'the quick-chat window' });
    await session.switchTo(quick);
    const input = await session.waitForTestId('quickchat-input', 20000);

    /** Asks in the quick window, in place of the question before (which stays in the input); the shown answer. */
    const quickAsk = async (question) => {
      const typed = (await session.property(input, 'value')).length;
      await session.sendKeys(input, END + BACKSPACE.repeat(typed) + question + ENTER);
      return waitFor(
        async () =>
          (await session.execute(`return document.querySelector('[data-testid="quickchat-input"]').disabled ? null
            : document.querySelector('[data-testid="quickchat-answer"]')?.textContent ?? null`)),
        { timeout: 20000, what: `the quick answer to ${question}` },
      );
    };
    /** The quick window in each language and theme, switched in the main window, which it follows. */
    const quickScreens = async (name) => {
      for (const theme of ['dark', 'light']) {
        for (const language of ['en', 'nb']) {
          await session.switchTo(main);
          await useTheme(session, theme);
          await useLanguage(session, language);
          await session.switchTo(quick);
          await waitFor(
            async () =>
              (await session.execute('return [document.documentElement.lang, document.documentElement.classList.contains("dark")]')).join() ===
              [language === 'nb' ? 'no' : 'en', theme === 'dark'].join(),
            { what: `the quick window in ${language} ${theme}` },
          );
          await saveScreen(session, `quickchat-${name}-${language}-${theme}`);
        }
      }
      await session.switchTo(main);
      await useLanguage(session, 'en');
      await useTheme(session, 'dark');
      await session.switchTo(quick);
    };

    // A failed answer: the proxy's message after the error prefix; no buy-credits dialog in either window.
    await standin.script(CHAT, { status: 402, json: { error: { message: 'Insufficient balance' } } });
    assert.equal(await quickAsk('Is it paid for?'), 'Error: Insufficient balance');
    await quickScreens('error');
    assert.equal(await present('[data-testid="buy-credits-modal"]'), false);

    await standin.script(CHAT, { json: { choices: [{ index: 0, message: { role: 'assistant', content: '[CTX] geography\nOslo is the capital of Norway.' } }] } });
    assert.equal(await quickAsk('Capital of Norway?'), '[CTX] geography\nOslo is the capital of Norway.');
    await quickScreens('answer');
    // The compact quick commands fit the small window.
    await click(session, '[data-testid="quick-commands"]');
    await saveScreen(session, 'quickchat-commands-en-dark');
    await click(session, '[data-testid="quick-commands"]');
    const quickRequest = (await standin.requests(CHAT)).at(-1);
    assert.equal(quickRequest.json.stream, undefined);
    assert.deepEqual(quickRequest.json.messages.map((m) => m.role), ['system', 'user']);
    const [conversation] = await rows("SELECT id FROM conversations WHERE title = '⚡ Capital of Norway?'");
    assert.ok(conversation, 'the ⚡ conversation is stored');
    assert.deepEqual(
      (await rows('SELECT role, content FROM messages WHERE conv_id = $1 ORDER BY ts, role DESC', [conversation.id])).map((m) => [m.role, m.content]),
      [['user', 'Capital of Norway?'], ['assistant', '[CTX] geography\nOslo is the capital of Norway.']],
    );

    await click(session, '[data-testid="quickchat-open-main"]');
    await session.switchTo(main);
    assert.equal(await present('[data-testid="buy-credits-modal"]'), false);
    await waitFor(async () => (await pathOf(session)) === '/chat', { what: 'the main window on the chat' });
    await waitFor(async () => (await chatState()).activeConversationId === conversation.id, { what: 'the quick conversation open' });
    await waitFor(async () => (await textsOf(REPLY)).join() === 'Oslo is the capital of Norway.', { what: 'the answer without its tags' });
    assert.equal((await session.invoke('plugin:window|is_visible', { label: 'quickchat' })).value, false);
  });

  it('hides the quick window on Escape, and Alt+L shows it again with its last answer', async (t) => {
    if (driver.output.includes('Alt+L could not be registered')) return t.skip('the global shortcut is not part of this build');
    pressAltL();
    await waitFor(async () => (await quickVisible()) === true, { what: 'the quick window shown' });
    await session.switchTo(await windowOf('quickchat'));
    await session.sendKeys(await session.waitForTestId('quickchat-input', 20000), ESCAPE);
    await waitFor(async () => (await quickVisible()) === false, { what: 'the quick window hidden' });
    assert.equal(await pathOf(session), '/quickchat');
    pressAltL();
    await waitFor(async () => (await quickVisible()) === true, { what: 'the quick window shown again' });
    assert.equal(await textOf(session, '[data-testid="quickchat-answer"]'), '[CTX] geography\nOslo is the capital of Norway.');
  });

  it('with the main window closed, open in main brings a new main window on the chat, the quick conversation first in its sidebar', async (t) => {
    if (driver.output.includes('Alt+L could not be registered')) return t.skip('the global shortcut is not part of this build');
    const quick = await windowOf('quickchat');
    await session.switchTo(quick);
    if (!(await quickVisible())) {
      pressAltL();
      await waitFor(async () => (await quickVisible()) === true, { what: 'the quick window shown' });
    }
    await session.waitForTestId('quickchat-open-main', 20000);
    // Closing main leaves the program running for the quick window.
    await session.invoke('plugin:window|close', { label: 'main' });
    await waitFor(async () => (await session.handles()).length === 1, { what: 'main to be gone' });
    assert.deepEqual(await session.invoke('plugin:window|get_all_windows'), { ok: true, value: ['quickchat'] });

    await click(session, '[data-testid="quickchat-open-main"]');
    await waitFor(async () => (await quickVisible()) === false, { what: 'the quick window hidden' });
    const main = await waitFor(async () => (await session.handles()).find((h) => h !== quick), { what: 'a new main window' });
    assert.deepEqual((await session.invoke('plugin:window|get_all_windows')).value.sort(), ['main', 'quickchat']);
    await session.switchTo(main);
    await session.waitForTestId('chat-view');
    assert.equal(await pathOf(session), '/chat');
    assert.equal((await session.invoke('plugin:window|is_visible', { label: 'main' })).value, true);
    await waitFor(async () => (await textsOf('[data-testid="conversation-entry"]'))[0] === 'Capital of Norway?', { what: 'the quick conversation first in the sidebar' });
    await click(session, '[data-testid="conversation-entry"]');
    await waitFor(async () => (await textsOf(REPLY)).join() === 'Oslo is the capital of Norway.', { what: 'the quick conversation opened' });
  });
});

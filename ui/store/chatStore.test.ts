// The chat store over the real repository and schema: start values, the
// actions and their writes, loads, failures that never reach the caller,
// logout, and the order in which one page's writes land.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Message } from '../lib/chatTypes';
import { freshPage } from '../test/page';
import { startTestHost, type TestHost } from '../test/testHost';
import type { SqlValue } from '../lib/host/sql';
import type { Transport } from '../lib/host/channel';

let host: TestHost;
let page: Awaited<ReturnType<typeof freshPage>>;
let store: (typeof import('./chatStore'))['useChatStore'];

async function sql(statement: string, values: SqlValue[] = []) {
  return (await page.raw()).select<Record<string, unknown>>(statement, values);
}

const conv = (id: string, updatedAt = '2026-01-01T00:00:00.000Z') => ({
  id,
  title: `T ${id}`,
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt,
});

const msg = (id: string, convId: string, extra: Partial<Message> = {}): Message => ({
  id,
  convId,
  role: 'assistant',
  content: `content ${id}`,
  ts: `2026-01-01T00:00:0${id.slice(-1)}.000Z`,
  tokensSaved: 0,
  recallCount: 0,
  ...extra,
});

/** Starts a page on `transport` (the host unless given) with a signed-in user. */
async function startPage(transport: Transport = host): Promise<void> {
  page = await freshPage(transport);
  await page.db.getDb();
  store = (await import('./chatStore')).useChatStore;
  await (await page.raw()).execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', 'alice')");
}

/** Lets the writes that actions started land (a read queues behind them on the one connection). */
const settled = () => sql('SELECT 1');

beforeEach(async () => {
  host = await startTestHost();
});
afterEach(async () => {
  await host.stop();
  vi.restoreAllMocks();
});

describe('the chat store', () => {
  beforeEach(() => startPage());

  it('starts empty with the default model and budget', () => {
    const s = store.getState();
    expect({
      conversations: s.conversations,
      activeConversationId: s.activeConversationId,
      messages: s.messages,
      selectedModelId: s.selectedModelId,
      budgetLevel: s.budgetLevel,
      totalTokensSaved: s.totalTokensSaved,
      memoryPoints: s.memoryPoints,
      isLoading: s.isLoading,
      pendingSeedPrompt: s.pendingSeedPrompt,
    }).toEqual({
      conversations: [],
      activeConversationId: null,
      messages: [],
      selectedModelId: 'gpt-4o-mini',
      budgetLevel: 3,
      totalTokensSaved: 0,
      memoryPoints: [],
      isLoading: false,
      pendingSeedPrompt: null,
    });
  });

  it('writes conversations and messages through, and loads them back with the context tags removed', async () => {
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.addConversation(conv('c2', '2026-02-01T00:00:00.000Z'));
    s.setActiveConversation('c2', { skipLoad: true });
    s.addMessage(msg('m1', 'c2', { role: 'user', content: '[CTX] typed by the user' }));
    s.addMessage(msg('m2', 'c2', { content: '[CTX] a\n  [RECALL] b\nThe answer\n\n\n\n\nEnd', tokensSaved: 12 }));
    s.updateMessageContent('m2', '!');
    s.updateMessage('m1', { modelUsed: 'in-memory-only' });
    expect(store.getState().conversations.map((c) => c.id)).toEqual(['c2', 'c1']);
    expect(store.getState().messages.map((m) => [m.content, m.modelUsed])).toEqual([
      ['[CTX] typed by the user', 'in-memory-only'],
      ['[CTX] a\n  [RECALL] b\nThe answer\n\n\n\n\nEnd!', undefined],
    ]);
    // The in-store-only changes did not reach the database.
    expect(await sql('SELECT id, content, model_used FROM messages ORDER BY id')).toEqual([
      { id: 'm1', content: '[CTX] typed by the user', model_used: null },
      { id: 'm2', content: '[CTX] a\n  [RECALL] b\nThe answer\n\n\n\n\nEnd', model_used: null },
    ]);

    store.setState({ conversations: [], messages: [], totalTokensSaved: 0 });
    await store.getState().loadFromDb();
    expect(store.getState().conversations.map((c) => c.id)).toEqual(['c2', 'c1']);
    expect(store.getState().totalTokensSaved).toBe(12);
    store.getState().setActiveConversation('c2');
    await vi.waitFor(() => expect(store.getState().messages).toHaveLength(2));
    expect(store.getState().messages.map((m) => m.content)).toEqual(['[CTX] typed by the user', 'The answer\n\nEnd']);
  });

  it('renames (the user) and titles (generated), in memory and stored', async () => {
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.renameConversation('c1', 'Mine');
    expect(store.getState().conversations[0]).toMatchObject({ title: 'Mine', autoTitled: false });
    await settled();
    expect(await sql('SELECT title, auto_titled FROM conversations')).toEqual([{ title: 'Mine', auto_titled: 0 }]);
    store.getState().setAutoTitle('c1', 'Generated');
    expect(store.getState().conversations[0]).toMatchObject({ title: 'Generated', autoTitled: true });
    await settled();
    expect(await sql('SELECT title, auto_titled FROM conversations')).toEqual([{ title: 'Generated', auto_titled: 1 }]);
  });

  it('deleting the open conversation closes it; deleting another leaves the view; totals follow the database', async () => {
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.addConversation(conv('c2'));
    s.setActiveConversation('c1', { skipLoad: true });
    s.addMessage(msg('m1', 'c1', { tokensSaved: 5 }));
    store.getState().setActiveConversation('c2', { skipLoad: true });
    store.getState().addMessage(msg('m2', 'c2', { tokensSaved: 7 }));
    store.setState({ totalTokensSaved: 12 });

    store.getState().deleteConversation('c1');
    expect(store.getState()).toMatchObject({ activeConversationId: 'c2', messages: [expect.objectContaining({ id: 'm2' })] });
    await vi.waitFor(() => expect(store.getState().totalTokensSaved).toBe(7));

    store.getState().deleteConversation('c2');
    expect(store.getState()).toMatchObject({ activeConversationId: null, messages: [], conversations: [] });
    await vi.waitFor(() => expect(store.getState().totalTokensSaved).toBe(0));
    expect(await sql('SELECT id FROM conversations UNION ALL SELECT id FROM messages')).toEqual([]);
  });

  it('adds only positive, finite token counts', () => {
    const s = store.getState();
    for (const count of [undefined, -5, Number.NaN, Number.POSITIVE_INFINITY, 0]) s.addTokensSaved(count);
    expect(store.getState().totalTokensSaved).toBe(0);
    store.getState().addTokensSaved(1000);
    expect(store.getState().totalTokensSaved).toBe(1000);
  });

  it('logout empties the user data and keeps the model, the budget and a seed prompt', () => {
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.setActiveConversation('c1', { skipLoad: true });
    s.addMessage(msg('m1', 'c1'));
    s.addTokensSaved(3);
    s.addMemoryPoint({ turn: 1, memory: 10 });
    s.setLoading(true);
    s.setSelectedModelId('claude-x');
    s.setBudgetLevel(5);
    s.setPendingSeedPrompt({ text: 'hi', autoSend: true });
    store.getState().resetForLogout();
    expect(store.getState()).toMatchObject({
      conversations: [],
      activeConversationId: null,
      messages: [],
      memoryPoints: [],
      totalTokensSaved: 0,
      isLoading: false,
      selectedModelId: 'claude-x',
      budgetLevel: 5,
      pendingSeedPrompt: { text: 'hi', autoSend: true },
    });
  });

  it('a reply in degraded mode keeps its reason while the window lives; loaded again, it is gone', async () => {
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.setActiveConversation('c1', { skipLoad: true });
    s.addMessage(msg('m1', 'c1', { mode: 'degraded', billingDegradedReason: 'ledger offline' }));
    expect(store.getState().messages[0]).toMatchObject({ billingDegradedReason: 'ledger offline' });
    await store.getState().loadMessagesForConversation('c1');
    expect(store.getState().messages[0]).not.toHaveProperty('billingDegradedReason');
  });

  it('a load keeps what was written while it ran and shows a streaming reply as its turn holds it, not as its stored placeholder', async () => {
    const { showLiveReply } = await import('../lib/chat/liveReplies');
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.setActiveConversation('c1', { skipLoad: true });
    s.addMessage(msg('m1', 'c1', { role: 'user' }));
    const placeholder = msg('m2', 'c1', { content: '' });
    s.addMessage(placeholder);
    await settled();
    s.setActiveConversation(null);
    // The turn went on while its conversation was closed.
    const endLive = showLiveReply({ ...placeholder, content: 'alpha beta', tokensSaved: 40, customerCharge: 0.0008 });

    s.setActiveConversation('c1');
    let loaded = false;
    const waiting = store.getState().whenMessagesLoaded().then(() => (loaded = true));
    s.addMessage(msg('m3', 'c1', { role: 'user', content: 'sent while it loaded' }));
    expect(loaded).toBe(false);
    await waiting;
    expect(store.getState().messages.map((m) => [m.id, m.content, m.tokensSaved])).toEqual([
      ['m1', 'content m1', 0],
      ['m2', 'alpha beta', 40],
      ['m3', 'sent while it loaded', 0],
    ]);
    expect(store.getState().messages[1]).toMatchObject({ customerCharge: 0.0008 });

    // Once the turn is over, its stored row is what a load shows.
    endLive();
    await store.getState().loadMessagesForConversation('c1');
    expect(store.getState().messages.map((m) => [m.id, m.content])).toEqual([
      ['m1', 'content m1'],
      ['m2', ''],
      ['m3', 'sent while it loaded'],
    ]);
  });
});

describe('failures', () => {
  beforeEach(() => startPage());

  it('a refused write is logged and changes nothing in memory; no action throws', async () => {
    await (await page.raw()).execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON messages BEGIN SELECT RAISE(ABORT, 'messages are read-only'); END",
    );
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.setActiveConversation('c1', { skipLoad: true });
    expect(() => s.addMessage(msg('m1', 'c1'))).not.toThrow();
    expect(store.getState().messages).toHaveLength(1);
    await vi.waitFor(() =>
      expect(warn).toHaveBeenCalledWith('[chatStore] saveMessage failed:', 'messages are read-only'),
    );
  });

  it('failed loads keep the state and log', async () => {
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.setActiveConversation('c1', { skipLoad: true });
    s.addMessage(msg('m1', 'c1'));
    await settled();
    await (await page.raw()).execute('ALTER TABLE messages RENAME TO messages_gone');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await store.getState().loadFromDb();
    await store.getState().loadMessagesForConversation('c1');
    expect(store.getState().conversations.map((c) => c.id)).toEqual(['c1']);
    expect(store.getState().messages.map((m) => m.id)).toEqual(['m1']);
    expect(warn.mock.calls.map((c) => c[0])).toEqual(['Failed to load from DB, using in-memory:', 'Failed to load messages:']);
  });

  it('a load that a logout overtook does not bring the previous chat back', async () => {
    store.getState().addConversation(conv('c1'));
    await settled();
    const load = store.getState().loadFromDb();
    store.getState().resetForLogout();
    await load;
    expect(store.getState().conversations).toEqual([]);
  });
});

describe('the order of writes', () => {
  it('lands as started, the first write held: a conversation, its messages, a rename and a reply over its placeholder', async () => {
    // The page's channel delivers in order; here its first write is held
    // 150 ms and every later call queues behind it, as on a busy channel.
    const received: string[] = [];
    let queue = Promise.resolve();
    let heldFirstWrite = false;
    let armed = false;
    await startPage({
      call(cmd, args) {
        const send = queue.then(async () => {
          if (armed && cmd === 'plugin:sql|execute' && !heldFirstWrite) {
            heldFirstWrite = true;
            await new Promise((r) => setTimeout(r, 150));
          }
          if (armed && cmd === 'plugin:sql|execute') received.push(String(args.query).trim().split(/\s+/).slice(0, 3).join(' '));
          return { answer: host.call(cmd, args) };
        });
        queue = send.then(() => undefined);
        return send.then((s) => s.answer);
      },
    });
    const persistence = page.persistence;
    armed = true;
    const s = store.getState();
    s.addConversation(conv('c1'));
    s.setActiveConversation('c1', { skipLoad: true });
    s.addMessage(msg('m1', 'c1', { role: 'user', content: 'question' }));
    s.addMessage(msg('m2', 'c1', { content: '' }));
    s.renameConversation('c1', 'Named');
    // The reply over its placeholder, not waited for: a read started after it sees it.
    void persistence.replaceMessage(msg('m2', 'c1', { content: 'the answer', tokensSaved: 9 }));

    expect(await sql("SELECT content FROM messages WHERE id = 'm2'")).toEqual([{ content: 'the answer' }]);
    expect(received).toEqual([
      'INSERT INTO conversations',
      'INSERT OR IGNORE',
      'INSERT OR IGNORE',
      'UPDATE conversations SET',
      'INSERT INTO messages',
    ]);
    expect(await sql('SELECT id, title, auto_titled FROM conversations')).toEqual([{ id: 'c1', title: 'Named', auto_titled: 0 }]);
    expect(await sql('SELECT id, content, tokens_saved FROM messages ORDER BY id')).toEqual([
      { id: 'm1', content: 'question', tokens_saved: 0 },
      { id: 'm2', content: 'the answer', tokens_saved: 9 },
    ]);
  });
});

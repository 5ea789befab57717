// A chat turn from Send to the stored reply, through the real host and the
// stand-in's proxy and providers: the request on the wire, the stream as it
// arrives, the placeholder and the reply that replaces it, a second turn,
// the refusals, direct mode, and a conversation closed mid-stream.
import { describe, expect, it, vi } from 'vitest';
import { sendChatTurn } from '../lib/chat/sendChatTurn';
import { buildOvdSystemPrompt } from '../lib/chat/systemPrompt';
import { TRANSLATIONS } from '../i18n/translations';
import { TEST_MODELS, useChatHost, USER_ID } from '../test/chatHost';
import { useChatStore } from './chatStore';
import { useKnowledgeStore } from './knowledgeStore';
import { useSettingsStore } from './settingsStore';

const host = useChatHost();
const en = TRANSLATIONS.en;
const CHAT = 'POST proxy /v1/chat/completions';

const proxyRequests = () => host.standin.requests(CHAT);
const chat = () => useChatStore.getState();
const lastMessage = () => chat().messages.at(-1);

/** The stored messages of a conversation, oldest first, every column but the owner checked apart. */
async function storedMessages(convId: string) {
  return host.rows('SELECT * FROM messages WHERE conv_id = $1 ORDER BY ts, role DESC', [convId]);
}

describe('the first turn of a new conversation', () => {
  it('sends the exact request, shows the stream as it arrives and stores the reply over its placeholder', async () => {
    await host.standin.script(CHAT, {
      stream: { pieces: ['[CTX] recalled budget talk\n', 'Budget ', 'is ', 'approved', '.'], gap_ms: 250 },
    });
    const shown: string[] = [];
    const unsubscribe = useChatStore.subscribe((s) => {
      const reply = s.messages.find((m) => m.role === 'assistant');
      if (reply && shown.at(-1) !== reply.content) shown.push(reply.content);
    });
    const onSent = vi.fn();
    const prompt = 'What did we decide about the 2026 budget?';

    const turn = sendChatTurn({ text: `  ${prompt}\n`, onSent });
    // The placeholder is stored, empty, while the answer streams.
    await vi.waitFor(
      async () => {
        const rows = await host.rows("SELECT id, content FROM messages WHERE role = 'assistant'");
        expect(rows).toEqual([{ id: expect.any(String), content: '' }]);
      },
      { timeout: 10_000 },
    );
    expect(chat().isLoading).toBe(true);
    const placeholderId = lastMessage()?.id;
    await turn;
    unsubscribe();

    const conv = chat().conversations[0]!;
    expect(chat().conversations).toHaveLength(1);
    expect(conv.title).toBe('What did we decide about the 2026 budget...');
    expect(conv).not.toHaveProperty('autoTitled');
    expect(chat().activeConversationId).toBe(conv.id);
    expect(onSent).toHaveBeenCalledTimes(1);
    expect(chat().isLoading).toBe(false);

    const [request, ...more] = await proxyRequests();
    expect(more).toEqual([]);
    expect(request!.headers).toMatchObject({
      'content-type': 'application/json',
      'x-orva-key': host.orvaKey,
      authorization: 'Bearer ' + host.accessToken,
      'x-client-id': 'ovd',
      'x-orva-budget': '3',
      'x-client-request-id': expect.stringMatching(/^[0-9a-f-]{36}$/),
      'x-orva-conversation-id': conv.id,
    });
    expect(request!.headers).not.toHaveProperty('x-orva-preserve-system');
    expect(request!.headers).not.toHaveProperty('x-payment-method');
    expect(request!.body).toBe(
      JSON.stringify({
        model: 'gpt-4o-mini',
        messages: [
          { role: 'system', content: buildOvdSystemPrompt('en') },
          { role: 'user', content: prompt },
        ],
        stream: true,
      }),
    );

    // Shown a little at a time, each view a longer prefix of the whole.
    const full = '[CTX] recalled budget talk\nBudget is approved.';
    expect(shown.length).toBeGreaterThan(5);
    shown.forEach((text, i) => expect(full.startsWith(text) && (i === 0 || text.length > shown[i - 1]!.length)).toBe(true));
    expect(shown.at(-1)).toBe(full);

    // The store keeps the text as shown; the row holds it without the tag line, with every usage column.
    const [user, reply] = chat().messages;
    expect(reply).toMatchObject({ id: placeholderId, content: full, tokensSaved: 40, recallCount: 1 });
    const rows = await storedMessages(conv.id);
    expect(rows).toEqual([
      expect.objectContaining({ id: user!.id, role: 'user', content: prompt, tokens_saved: 0, recall_count: 0 }),
      {
        id: placeholderId,
        conv_id: conv.id,
        role: 'assistant',
        content: 'Budget is approved.',
        tokens_saved: 40,
        recall_count: 1,
        compression_ratio: 0.6,
        original_tokens: 100,
        compressed_tokens: 60,
        cost_with_orva: 0,
        cost_without_orva: 0,
        model_used: 'gpt-4o-mini',
        routing_reason: null,
        recall_keywords: '["budget","roadmap"]',
        ts: reply!.ts,
        qrn_data: expect.stringContaining('"confidence":87'),
        customer_charge: 0.0008,
        gross_savings: 0.0004,
        balance_after: 24.9992,
        customer_savings: 0.0003,
        orvaco_profit: 0.0001,
        customer_type: 'credit',
        user_id: USER_ID,
        recall_sources: JSON.stringify([
          { snippet: 'Budsjettet for 2026 er godkjent – blåbærsyltetøy til alle.', turnNumber: 3, score: 0.82, ts: '2026-01-15T10:00:00Z' },
        ]),
        tokens_saved_customer: 30,
        tokens_saved_orvaco: 10,
        bonus_burn: 0,
        mode: 'normal',
        first_turn: 0,
        balance_estimated: 0,
        listprice_usd: 0.0012,
        tier: 'standard',
        enterprise_discount_pct_applied: 0,
        request_id: expect.stringMatching(/^req-standin-\d+$/),
      },
    ]);
    expect(JSON.parse(String(rows[1]!.qrn_data))).toMatchObject({
      confidence: 87,
      level: 'high',
      alignment: 'passed',
      processSteps: ['recall', 'verify', 'score'],
      dataSource: 'mixed',
    });

    // The running figures of an open conversation.
    expect(chat().totalTokensSaved).toBe(40);
    expect(chat().memoryPoints).toEqual([{ turn: 2, memory: 2048, compressionRatio: 0.6 }]);
    expect(useSettingsStore.getState().creditBalance).toBe(24.9992);
    expect(await host.rows('SELECT id, title, auto_titled FROM conversations')).toEqual([
      { id: conv.id, title: conv.title, auto_titled: 1 },
    ]);
  });

  it('sends the whole conversation again at the second turn; only a first turn without recall is a first turn', async () => {
    await host.standin.script(CHAT, [
      { stream: { pieces: ['First answer.'] }, headers: { 'X-Orva-Recall-Count': '0' } },
      { stream: { pieces: ['Second answer.'] }, headers: { 'X-Orva-Recall-Count': '0' } },
    ]);
    await sendChatTurn({ text: 'One' });
    await sendChatTurn({ text: 'Two' });

    const second = (await proxyRequests())[1]!;
    expect((second.json as { messages: unknown[] }).messages).toEqual([
      { role: 'system', content: buildOvdSystemPrompt('en') },
      { role: 'user', content: 'One' },
      { role: 'assistant', content: 'First answer.' },
      { role: 'user', content: 'Two' },
    ]);
    const conv = chat().activeConversationId!;
    expect(second.headers['x-orva-conversation-id']).toBe(conv);
    const rows = await storedMessages(conv);
    expect(rows.map((r) => [r.role, r.content, r.first_turn])).toEqual([
      ['user', 'One', null],
      ['assistant', 'First answer.', 1],
      ['user', 'Two', null],
      ['assistant', 'Second answer.', 0],
    ]);
    expect(chat().totalTokensSaved).toBe(80);
  });

  it('puts the pinned documents in a second system message and names the own-key customer', async () => {
    await useKnowledgeStore.setState({
      documents: [{ id: 'k1', filename: 'plan.md', content: 'The plan.', pinned: true, createdAt: '2026-01-01T00:00:00.000Z' }],
    });
    host.billingSettings.mockResolvedValue({ customerType: 'api' });
    useSettingsStore.setState({ language: 'nb' });
    await sendChatTurn({ text: 'Hei' });

    const [request] = await proxyRequests();
    expect(request!.headers).toMatchObject({ 'x-orva-preserve-system': '1', 'x-payment-method': 'own-key' });
    const messages = (request!.json as { messages: { role: string; content: string }[] }).messages;
    expect(messages.map((m) => m.role)).toEqual(['system', 'system', 'user']);
    expect(messages[0]!.content).toBe(buildOvdSystemPrompt('nb'));
    expect(messages[1]!.content).toBe(
      'Use the following reference documents as context:\n\n' + useKnowledgeStore.getState().getPinnedContent(),
    );
  });

  it('goes on without the payment header when the billing settings cannot be read', async () => {
    host.billingSettings.mockRejectedValue(new Error('offline'));
    await sendChatTurn({ text: 'Hello' });
    const [request] = await proxyRequests();
    expect(request!.headers).not.toHaveProperty('x-payment-method');
    // The stand-in echoes the prompt word by word.
    expect(lastMessage()?.content).toBe('Hello ');
  });

  it('attaches files as fenced blocks and renames a placeholder conversation the user has not used', async () => {
    const convId = 'c-placeholder';
    chat().addConversation({ id: convId, title: 'Ny samtale', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });
    chat().setActiveConversation(convId, { skipLoad: true });
    await sendChatTurn({
      text: 'Summarise these',
      files: [
        { name: 'a`b.txt', content: 'alpha' },
        { name: 'c.md', content: 'gamma' },
      ],
    });
    const content = '\n\n```file:a_b.txt\nalpha\n```\n\n\n\n```file:c.md\ngamma\n```\n\nSummarise these';
    expect(chat().messages[0]!.content).toBe(content);
    expect(chat().conversations[0]).toMatchObject({ title: 'Summarise these', autoTitled: false });
    expect(await host.rows('SELECT title, auto_titled FROM conversations WHERE id = $1', [convId])).toEqual([
      { title: 'Summarise these', auto_titled: 0 },
    ]);
    expect(await host.rows("SELECT content FROM messages WHERE role = 'user'")).toEqual([{ content }]);

    // Once it holds a user message, the placeholder title is the user's.
    chat().renameConversation(convId, 'New conversation');
    await sendChatTurn({ text: 'And again' });
    expect(chat().conversations[0]!.title).toBe('New conversation');
  });
});

describe('a turn that cannot be sent', () => {
  it.each([
    ['a model the store no longer offers', () => useChatStore.setState({ selectedModelId: 'retired-model' }), en.chat.modelInactiveError],
    ['a model the store does not know', () => useChatStore.setState({ selectedModelId: 'gone-model' }), en.chat.modelInactiveError],
    ['no model at all (neither the catalogue nor its cache answered)', () => (host.models = []), en.chat.modelsUnavailableError],
    // At a balance of 0 the model store marks every model so; the way on is buying credits, as after a 402.
    [
      'an empty balance',
      () => (host.models = TEST_MODELS.map((m) => ({ ...m, disabledReason: m.disabledReason ?? 'low-balance' }))),
      en.chat.insufficientBalance,
      'lowBalance',
    ],
    ['proxy mode without a proxy key', () => useSettingsStore.setState({ orvaApiKey: '' }), en.chat.noOrvaKey],
    [
      'direct mode without an active provider key',
      () =>
        useSettingsStore.setState({
          apiMode: 'own-key',
          useProxy: false,
          providerKeys: [{ provider: 'openai', key: 'sk-off', active: false }, { provider: 'mistral', key: '', active: true }],
        }),
      en.chat.noApiKey,
    ],
  ])('%s: the user message, then a notice, and nothing sent', async (_case, arrange, notice, buyCreditsFor?: string) => {
    arrange();
    await sendChatTurn({ text: 'Hello' });
    expect(chat().messages.map((m) => [m.role, m.content])).toEqual([
      ['user', 'Hello'],
      ['assistant', notice],
    ]);
    expect((await host.rows('SELECT role, content FROM messages ORDER BY ts, role DESC')).map((r) => r.content)).toEqual([
      'Hello',
      notice,
    ]);
    expect(await host.standin.requests()).toEqual([]);
    expect(chat().isLoading).toBe(false);
    const { showBuyCreditsModal, buyCreditsReason } = useSettingsStore.getState();
    expect(showBuyCreditsModal ? buyCreditsReason : null).toBe(buyCreditsFor ?? null);
  });

  it('does nothing for an empty text, during a turn, or with the buy-credits dialog open', async () => {
    const onSent = vi.fn();
    await sendChatTurn({ text: ' \n ', onSent });
    useChatStore.setState({ isLoading: true });
    await sendChatTurn({ text: 'Hello', onSent });
    useChatStore.setState({ isLoading: false });
    useSettingsStore.getState().setShowBuyCreditsModal(true);
    await sendChatTurn({ text: 'Hello', onSent });
    expect(onSent).not.toHaveBeenCalled();
    expect(chat().conversations).toEqual([]);
    expect(chat().messages).toEqual([]);
    expect(await host.standin.requests()).toEqual([]);
  });
});

describe('direct mode', () => {
  it("sends the model's provider key as a bearer token and ignores the usage headers", async () => {
    useSettingsStore.setState({
      apiMode: 'own-key',
      useProxy: false,
      providerKeys: [
        { provider: 'anthropic', key: 'sk-ant-first', active: true },
        { provider: 'openai', key: 'sk-openai-key', active: true },
      ],
    });
    await host.standin.script('POST openai /v1/chat/completions', {
      stream: { pieces: ['Direct.'] },
      headers: { 'X-Orva-Tokens-Saved': '99', 'X-Orva-Balance-After': '3' },
    });
    await sendChatTurn({ text: 'Hello' });

    const [request, ...more] = await host.standin.requests();
    expect(more).toEqual([]);
    expect(request).toMatchObject({ endpoint: 'POST openai /v1/chat/completions' });
    expect(request!.headers.authorization).toBe('Bearer sk-openai-key');
    expect(request!.headers).not.toHaveProperty('x-orva-key');
    expect(request!.headers['x-orva-budget']).toBe('3');
    const [row] = await host.rows("SELECT content, tokens_saved, balance_after, mode, first_turn FROM messages WHERE role = 'assistant'");
    expect(row).toEqual({ content: 'Direct.', tokens_saved: 0, balance_after: null, mode: null, first_turn: null });
    expect(chat().totalTokensSaved).toBe(0);
    expect(useSettingsStore.getState().creditBalance).toBe(0);
  });
});

describe('the key of a direct turn', () => {
  it.each([
    ["the model's provider's active key", [['anthropic', 'sk-ant-a', true], ['openai', 'sk-openai', true]], 'gpt-4o-mini', 'Bearer sk-openai'],
    ["the first active key when the model's provider has none", [['openai', 'sk-openai-off', false], ['anthropic', 'sk-ant-on', true]], 'gpt-4o-mini', 'Bearer sk-ant-on'],
    ['an active entry with a key over one without', [['openai', '', true], ['anthropic', 'sk-ant-b', true]], 'gpt-4o-mini', 'Bearer sk-ant-b'],
  ] as const)('%s', async (_case, keys, model, authorization) => {
    useSettingsStore.setState({
      apiMode: 'own-key',
      useProxy: false,
      providerKeys: keys.map(([provider, key, active]) => ({ provider, key, active })),
    });
    useChatStore.setState({ selectedModelId: model });
    await sendChatTurn({ text: 'Hello' });
    const [request] = await host.standin.requests();
    expect(request!.headers.authorization).toBe(authorization);
  });
});

describe('a conversation closed while its answer streams', () => {
  it('still gets its reply stored, and the open view and the totals are left alone', async () => {
    await host.standin.script(CHAT, { delay_ms: 300, stream: { pieces: ['Kept ', 'anyway.'] } });
    const turn = sendChatTurn({ text: 'Hello' });
    await vi.waitFor(() => expect(chat().messages.map((m) => m.role)).toEqual(['user', 'assistant']));
    const convId = chat().activeConversationId!;
    chat().setActiveConversation(null);
    await turn;

    expect(chat().messages).toEqual([]);
    expect(chat().totalTokensSaved).toBe(0);
    expect(chat().memoryPoints).toEqual([]);
    expect(useSettingsStore.getState().creditBalance).toBe(0);
    const rows = await storedMessages(convId);
    expect(rows.map((r) => [r.role, r.content, r.tokens_saved])).toEqual([
      ['user', 'Hello', 0],
      ['assistant', 'Kept anyway.', 40],
    ]);
  });
});

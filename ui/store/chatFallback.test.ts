// The non-streamed turn that runs when the host's stream channels cannot be
// loaded: one request to the stand-in, each outcome a stored reply.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sendChatTurn } from '../lib/chat/sendChatTurn';
import { setStreamChannelsLoader } from '../lib/chat/streamChannels';
import { ROTATION_GRACE_MS } from '../lib/authService';
import { storeCredential } from '../lib/credentials';
import { TRANSLATIONS } from '../i18n/translations';
import type { Answer } from '../../tests/e2e/lib/standin.mjs';
import { useChatHost } from '../test/chatHost';
import { captureConsole } from '../test/consoleLines';
import { useChatStore } from './chatStore';
import { useSettingsStore } from './settingsStore';

const host = useChatHost();
const en = TRANSLATIONS.en;
const CHAT = 'POST proxy /v1/chat/completions';
const chat = () => useChatStore.getState();
const settings = () => useSettingsStore.getState();

beforeEach(() => setStreamChannelsLoader(() => Promise.reject(new Error('the event channel is missing'))));
afterEach(() => setStreamChannelsLoader(null));

async function storedReplies(): Promise<Record<string, unknown>[]> {
  return host.rows("SELECT * FROM messages WHERE role = 'assistant' ORDER BY ts");
}

/** One turn against the scripted answer; the stored reply texts. */
async function turnAgainst(answer: Answer): Promise<string[]> {
  await host.standin.script(CHAT, answer);
  await sendChatTurn({ text: 'Hello' });
  expect(chat().isLoading).toBe(false);
  return (await storedReplies()).map((r) => String(r.content));
}

describe('the non-streamed turn', () => {
  it('sends the same request without streaming and stores the answer with its usage and merged trust block', async () => {
    const texts = await turnAgainst({
      json: {
        choices: [{ message: { role: 'assistant', content: '[CTX] kept until loaded\nThe answer.' } }],
        _qrn: {
          confidence: { score: 93, level: 'very high' },
          process: { id: 'p-body', steps: ['recall', { name: 'score' }, ''] },
          data_source_breakdown: { trelm_pct: 40, training_pct: 60 },
        },
      },
    });
    expect(texts).toEqual(['[CTX] kept until loaded\nThe answer.']);

    const [request] = await host.standin.requests(CHAT);
    expect(request!.json).toEqual({ model: 'gpt-4o-mini', messages: expect.any(Array) });
    expect(request!.headers).toMatchObject({
      'x-orva-key': host.orvaKey,
      'x-orva-budget': '3',
      'x-orva-conversation-id': chat().activeConversationId,
      'x-client-request-id': expect.stringMatching(/^[0-9a-f-]{36}$/),
    });

    const [row] = await storedReplies();
    expect(row).toMatchObject({
      tokens_saved: 40,
      recall_count: 1,
      customer_charge: 0.0008,
      balance_after: 24.9992,
      model_used: null,
      first_turn: 0,
      tier: 'standard',
      request_id: expect.stringMatching(/^req-standin-\d+$/),
    });
    expect(JSON.parse(String(row!.qrn_data))).toMatchObject({
      confidence: 93,
      level: 'very high',
      alignment: 'passed',
      processId: 'p-body',
      processSteps: ['recall', 'score'],
      dataSourceBreakdown: { trelm_pct: 40, training_pct: 60 },
    });
    expect(chat().totalTokensSaved).toBe(40);
    // Taken before the reply is added.
    expect(chat().memoryPoints).toEqual([{ turn: 1, memory: 2048 }]);
    expect(settings().creditBalance).toBe(24.9992);
  });

  it('402: the out-of-credits reply and the buy-credits dialog', async () => {
    expect(await turnAgainst({ status: 402, json: { error: { message: 'Insufficient balance' } } })).toEqual([
      en.chat.insufficientBalance,
    ]);
    expect(settings()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'lowBalance' });
  });

  it.each([
    ['30', 30],
    ['0', 60],
    ['soon', 60],
  ])('429 with the header Retry-After %s waits %i s', async (header, seconds) => {
    expect(await turnAgainst({ status: 429, headers: { 'Retry-After': header }, json: { retry_after: 5 } })).toEqual([
      en.rateLimit.body.replace('{seconds}', String(seconds)),
    ]);
    expect(settings().rateLimitInfo).toMatchObject({ retryAfterSec: seconds });
  });

  it('401 with the key-rejection marker: the refreshing reply, then the outcome as a further reply', async () => {
    await host.standin.seed({ orva_key: 'orva-fresh-key' });
    await sendChatTurn({ text: 'Hello' });
    await vi.waitFor(async () =>
      expect((await storedReplies()).map((r) => r.content)).toEqual([en.chat.refreshingOrvaKey, en.chat.orvaKeyRefreshedRetry]),
    );
    expect(settings().orvaApiKey).toBe('orva-fresh-key');
  });

  it('401 without the marker: the session-expired reply; a failed renewal is logged and raises the warning', async () => {
    const lines = captureConsole();
    await storeCredential('REFRESH_TOKEN', 'no-longer-valid');
    expect(await turnAgainst({ status: 401, json: { error: { message: 'Invalid Orva API token' } } })).toEqual([
      en.chat.sessionExpired,
    ]);
    // A refused renewal first waits out the rotation grace (another window may be storing its set).
    await vi.waitFor(() => expect(settings().sessionWarning).toBe(true), { timeout: ROTATION_GRACE_MS + 2_000 });
    expect(lines.find((l) => l.text.startsWith('[InputBar] batch-mode silent renew failed after 401: Refresh rejected (400)'))).toBeDefined();
  });

  it.each<[string, Answer, string]>([
    ['an error object', { status: 400, json: { error: { message: 'model: not_found_error' } } }, en.chat.modelNotFound],
    ['an error without a message', { status: 400, json: { error: {} } }, en.chat.apiError + ': unexpected response'],
    ['a body that is neither', { json: { id: 'x' } }, en.chat.apiError + ': Unexpected response shape'],
  ])('%s', async (_case, answer, expected) => {
    expect(await turnAgainst(answer)).toEqual([expected]);
  });

  it('a request the client refuses: the API-error text and the reason', async () => {
    // A key of no provider the catalogue knows: no address, and the client cannot tell where to send it.
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'openai', key: 'xyz-unknown', active: true }] });
    await sendChatTurn({ text: 'Hello' });
    expect((await storedReplies()).map((r) => r.content)).toEqual([
      en.chat.apiError + ': Unable to detect provider from API key — set provider manually in Settings → Providers.',
    ]);
    expect(await host.standin.requests()).toEqual([]);
  });

  it('in direct mode only the text and the first-turn flag are taken', async () => {
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'openai', key: 'sk-own', active: true }] });
    await host.standin.script('POST openai /v1/chat/completions', {
      headers: { 'X-Orva-Tokens-Saved': '50' },
      json: { choices: [{ message: { content: 'Direct answer.' } }] },
    });
    await sendChatTurn({ text: 'Hello' });
    const [row] = await storedReplies();
    expect(row).toMatchObject({ content: 'Direct answer.', tokens_saved: 0, first_turn: 1, mode: null, customer_type: null });
    expect(chat().totalTokensSaved).toBe(0);
  });
});

// Failed streamed turns through the real host and the stand-in: each ends
// with its text stored as the reply and the input freed, and starts the
// recovery it calls for.
import { describe, expect, it, vi } from 'vitest';
import { ROTATION_GRACE_MS } from '../lib/authService';
import { getCredential, storeCredential } from '../lib/credentials';
import { sendChatTurn } from '../lib/chat/sendChatTurn';
import { TRANSLATIONS } from '../i18n/translations';
import type { Answer } from '../../tests/e2e/lib/standin.mjs';
import { useChatHost } from '../test/chatHost';
import { captureConsole, linesHolding } from '../test/consoleLines';
import { useChatStore } from './chatStore';
import { useSettingsStore } from './settingsStore';

const host = useChatHost();
const en = TRANSLATIONS.en;
const CHAT = 'POST proxy /v1/chat/completions';
const chat = () => useChatStore.getState();
const settings = () => useSettingsStore.getState();

async function storedReply(): Promise<string> {
  const rows = await host.rows("SELECT content FROM messages WHERE role = 'assistant'");
  expect(rows).toHaveLength(1);
  return String(rows[0]!.content);
}

/** Sends one turn against the scripted answer; the reply as stored, once the input is free again. */
async function turnAgainst(answer: Answer): Promise<string> {
  await host.standin.script(CHAT, answer);
  await sendChatTurn({ text: 'Hello' });
  expect(chat().isLoading).toBe(false);
  return storedReply();
}

describe('an answer the proxy refuses', () => {
  it.each<[string, Answer, string]>([
    ['500 with a plain body', { status: 500, body: 'boom' }, en.chat.apiError + ': boom'],
    [
      'a model not allowed for the customer type',
      { status: 403, json: { error: { code: 'forbidden_for_customer_type', message: 'no' } } },
      en.chat.modelNotAllowed,
    ],
    [
      'a model the provider does not know',
      { status: 404, json: { type: 'error', error: { type: 'not_found_error', message: 'model: gpt-9' } } },
      en.chat.modelNotFound,
    ],
    [
      'a routing failure in proxy mode',
      { status: 400, json: { error: { type: 'auth_error', message: 'No provider API key configured' } } },
      en.chat.routingTransientError,
    ],
  ])('%s', async (_case, answer, expected) => {
    expect(await turnAgainst(answer)).toBe(expected);
    expect(chat().messages.at(-1)?.content).toBe(expected);
  });

  it('402: the out-of-credits text replaces the reply and opens the buy-credits dialog', async () => {
    expect(await turnAgainst({ status: 402, json: { error: { message: 'Insufficient balance' } } })).toBe(
      en.chat.insufficientBalance,
    );
    expect(settings()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'lowBalance' });
  });

  it.each([
    ['retry_after 12.5: 13 s', { retry_after: 12.5 }, 13],
    ['no usable body: 60 s', 'slow down', 60],
    ['retry_after 7200: at most 3600 s', { retry_after: 7200 }, 3600],
  ])('429 with %s', async (_case, body, seconds) => {
    const answer: Answer = typeof body === 'string' ? { status: 429, body } : { status: 429, json: body };
    const text = en.rateLimit.body.replace('{seconds}', String(seconds));
    expect(await turnAgainst(answer)).toBe(text);
    expect(settings().rateLimitInfo).toMatchObject({ retryAfterSec: seconds });
  });
});

describe('401', () => {
  const rejectedKey: Answer = { status: 401, json: { error: { code: 'invalid_orva_key', message: 'Invalid Orva API key' } } };

  it.each([
    ['a new key', 'orva_new_key_0123456789', en.chat.orvaKeyRefreshedRetry],
    ['the same key', 'SAME', en.chat.orvaKeySameAsOld],
    ['no key', null, en.chat.orvaKeyFetchFailed],
  ])('with the key-rejection marker and %s from the account site', async (_case, accountKey, shown) => {
    const old = host.orvaKey;
    const kept = accountKey === 'SAME' ? old : accountKey;
    // The account's key changes: the proxy rejects the stored one.
    if (accountKey !== 'SAME') await host.standin.seed({ orva_key: accountKey });
    else await host.standin.script(CHAT, rejectedKey);
    const lines = captureConsole();
    await sendChatTurn({ text: 'Hello' });
    expect(await storedReply()).toBe(en.chat.refreshingOrvaKey);

    await vi.waitFor(() => expect(chat().messages.at(-1)?.content).toBe(shown));
    expect(await host.standin.requests('GET account /api/account/orva-key')).toHaveLength(1);
    expect(settings().orvaApiKey).toBe(kept ?? '');
    await vi.waitFor(async () => expect(await getCredential('ORVA_API_KEY')).toBe(kept));
    // The stored reply keeps the refreshing text.
    expect(await storedReply()).toBe(en.chat.refreshingOrvaKey);
    expect(lines).toContainEqual({ level: 'warn', text: '[InputBar] the proxy rejected the ORVA key; a key was stored: true' });
    expect(linesHolding(lines, [old, accountKey === 'SAME' ? null : accountKey, host.accessToken])).toEqual([]);
  });

  it('without the marker: the session-expired text and a silent renewal', async () => {
    const before = await getCredential('AUTH_TOKEN');
    expect(await turnAgainst({ status: 401, json: { error: { message: 'token expired' } } })).toBe(en.chat.sessionExpired);
    await vi.waitFor(async () => expect(await getCredential('AUTH_TOKEN')).not.toBe(before));
    expect(await host.standin.requests('POST account /connect/token')).toHaveLength(1);
    expect(settings().sessionWarning).toBe(false);
  });

  it('without the marker, and the renewal refused: the session warning', async () => {
    await storeCredential('REFRESH_TOKEN', 'no-longer-valid');
    const lines = captureConsole();
    expect(await turnAgainst({ status: 401, body: 'unauthorised' })).toBe(en.chat.sessionExpired);
    // A refused renewal first waits out the rotation grace (another window may be storing its set).
    await vi.waitFor(() => expect(settings().sessionWarning).toBe(true), { timeout: ROTATION_GRACE_MS + 2_000 });
    expect(lines.find((l) => l.text.startsWith('[InputBar] silent renew failed after 401: Refresh rejected (400)'))).toBeDefined();
  });
});

describe('a failure of the page itself', () => {
  it('before the placeholder: the reply says what failed and the input is free', async () => {
    captureConsole();
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'openai', key: 'sk-own', active: true }] });
    vi.mocked(host.catalog.detectProviderFromKey).mockRejectedValue(new Error('the catalogue is unreadable'));
    await sendChatTurn({ text: 'Hello' });
    expect(await storedReply()).toBe(en.chat.apiError + ': the catalogue is unreadable');
    expect(chat().messages.map((m) => m.role)).toEqual(['user', 'assistant']);
    expect(chat().isLoading).toBe(false);
    expect(await host.standin.requests()).toEqual([]);
  });
});

describe('listeners that cannot be registered', () => {
  it.each([
    ['chat-stream-headers', '[InputBar] Failed to register chat-stream-headers listener:'],
    ['chat-stream-done', '[InputBar] Failed to register done listener:'],
  ])('%s: the reply says why, nothing is sent, and the listeners so far are removed', async (event, log) => {
    const listened: string[] = [];
    const unlistened: string[] = [];
    host.intercept = (cmd, args) => {
      if (cmd === 'plugin:event|listen') {
        if (args.event === event) throw 'the event plug-in is gone';
        listened.push(String(args.event));
      }
      if (cmd === 'plugin:event|unlisten') unlistened.push(String(args.event));
    };
    const lines = captureConsole();
    await sendChatTurn({ text: 'Hello' });
    expect(await storedReply()).toBe(en.chat.apiError + ': the event plug-in is gone');
    expect(chat().messages.at(-1)?.content).toBe(en.chat.apiError + ': the event plug-in is gone');
    expect(chat().isLoading).toBe(false);
    expect(await host.standin.requests()).toEqual([]);
    expect(unlistened).toEqual(listened);
    expect(lines).toContainEqual({ level: 'error', text: `${log} the event plug-in is gone` });
  });
});

describe('a stream that fails', () => {
  it('cut after two pieces: the connection-lost text replaces what was shown', async () => {
    expect(await turnAgainst({ stream: { pieces: ['one ', 'two '], gap_ms: 50, end: 'drop' } })).toBe(
      en.chatErrors.streamConnectionLost,
    );
  });

  it('broken chunks and pieces without text are skipped; a body that ends without [DONE] ends the turn', async () => {
    expect(
      await turnAgainst({
        stream: {
          pieces: [
            { data: 'not json' },
            { data: '{"choices":[]}' },
            'Still ',
            { data: JSON.stringify({ delta: { text: 'here' } }) },
            { raw: ':comment\n\n' },
            { data: JSON.stringify({ content_block: { text: '.' } }) },
          ],
          end: 'close',
        },
      }),
    ).toBe('Still here.');
  });

  it('a refused address: the host refusal is the reply', async () => {
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'x', key: 'xk-unknown', active: true }] });
    await sendChatTurn({ text: 'Hello' });
    expect(await storedReply()).toBe(en.chat.apiError + ': Refusing stream request to unapproved host: /v1/chat/completions');
    expect(await host.standin.requests()).toEqual([]);
    expect(chat().isLoading).toBe(false);
  });

  it('numbers the proxy sends as Infinity read as their defaults, and the reply is stored', async () => {
    const text = await turnAgainst({
      stream: { pieces: ['Fine.'] },
      headers: { 'X-Orva-Compression-Ratio': 'Infinity', 'X-Orva-Balance-After': '1e999', 'X-Orva-Tokens-Saved': 'Infinity' },
    });
    expect(text).toBe('Fine.');
    const [row] = await host.rows("SELECT compression_ratio, balance_after, tokens_saved FROM messages WHERE role = 'assistant'");
    expect(row).toEqual({ compression_ratio: 0, balance_after: null, tokens_saved: 0 });
  });
});

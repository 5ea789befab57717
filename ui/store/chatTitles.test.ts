// Automatic titles through the real host and the stand-in's proxy: one
// request at the fifth user message of a conversation the user has not
// named, and none otherwise.
import { describe, expect, it, vi } from 'vitest';
import { AUTO_TITLE_CLOSING, AUTO_TITLE_PROMPT } from '../lib/chat/autoTitle';
import { sendChatTurn } from '../lib/chat/sendChatTurn';
import { deleteCredential } from '../lib/credentials';
import { useChatHost } from '../test/chatHost';
import { useChatStore } from './chatStore';
import { useSettingsStore } from './settingsStore';

const host = useChatHost();
const CHAT = 'POST proxy /v1/chat/completions';
const chat = () => useChatStore.getState();

const isTitleRequest = (e: { endpoint: string; body: string }) => e.endpoint === CHAT && e.body.includes(AUTO_TITLE_CLOSING);
const titleRequests = () => host.standin.requests(isTitleRequest);

/** The title the stand-in's proxy writes, for every title request; every streamed turn is answered "Noted." */
async function scriptTitle(content: string, extra: { delay_ms?: number; status?: number } = {}): Promise<void> {
  await host.standin.script(CHAT, { when: { body_contains: '"stream":true' }, forever: true, stream: { pieces: ['Noted.'] } });
  await host.standin.script(CHAT, {
    when: { body_contains: AUTO_TITLE_CLOSING },
    forever: true,
    ...(extra.status ? { status: extra.status, body: 'boom' } : { json: { choices: [{ message: { role: 'assistant', content } }] } }),
    ...(extra.delay_ms ? { delay_ms: extra.delay_ms } : {}),
  });
}

/** Sends `n` prompts in turn into the open (or a new) conversation. */
async function sendPrompts(n: number, prompt = (i: number) => `Prompt ${i}`): Promise<void> {
  for (let i = 1; i <= n; i++) await sendChatTurn({ text: prompt(i) });
}

/** Lets a title started after the last turn arrive (or not). */
const titleSettled = async () => {
  await new Promise((r) => setTimeout(r, 300));
};

describe('automatic titles', () => {
  it('the fifth user message brings one title request; the sixth does not', async () => {
    await scriptTitle('Title: "Oslo office move plan".');
    const long = 'x'.repeat(500);
    await sendPrompts(4, (i) => (i === 4 ? long : `Prompt ${i}`));
    expect(await titleRequests()).toEqual([]);
    await sendChatTurn({ text: 'Prompt 5' });

    await vi.waitFor(() => expect(chat().conversations[0]!.title).toBe('Oslo office move plan'));
    const [request, ...more] = await titleRequests();
    expect(more).toEqual([]);
    expect(request!.headers['x-orva-key']).toBe(host.orvaKey);
    const body = request!.json as { model: string; messages: { role: string; content: string }[]; stream?: boolean };
    expect(body.model).toBe('gpt-4o-mini');
    expect(body).not.toHaveProperty('stream');
    // The last four messages: the long prompt cut to 400, its answer, the fifth prompt and its answer.
    expect(body.messages).toEqual([
      { role: 'system', content: AUTO_TITLE_PROMPT },
      { role: 'user', content: 'x'.repeat(400) },
      { role: 'assistant', content: 'Noted.' },
      { role: 'user', content: 'Prompt 5' },
      { role: 'assistant', content: 'Noted.' },
      { role: 'user', content: AUTO_TITLE_CLOSING },
    ]);
    expect(chat().conversations[0]!.autoTitled).toBe(true);
    expect(await host.rows('SELECT title, auto_titled FROM conversations')).toEqual([
      { title: 'Oslo office move plan', auto_titled: 1 },
    ]);

    await sendChatTurn({ text: 'Prompt 6' });
    await titleSettled();
    expect(await titleRequests()).toHaveLength(1);
  });

  it('goes through the proxy with the proxy key in direct mode too', async () => {
    await scriptTitle('Direct mode title');
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'openai', key: 'sk-own', active: true }] });
    await sendPrompts(5);
    await vi.waitFor(() => expect(chat().conversations[0]!.title).toBe('Direct mode title'));
    const [request] = await titleRequests();
    expect(request!.headers['x-orva-key']).toBe(host.orvaKey);
    expect(await host.standin.requests('POST openai /v1/chat/completions')).toHaveLength(5);
  });

  it('a conversation the user named before its fifth message keeps the name', async () => {
    await scriptTitle('Generated');
    await sendPrompts(2);
    chat().renameConversation(chat().activeConversationId!, 'My name');
    await sendPrompts(3);
    await titleSettled();
    expect(await titleRequests()).toEqual([]);
    expect(chat().conversations[0]!.title).toBe('My name');
  });

  it('a rename while the title is being written wins', async () => {
    await scriptTitle('Generated', { delay_ms: 400 });
    await sendPrompts(5);
    await host.standin.waitForRequest(isTitleRequest);
    chat().renameConversation(chat().activeConversationId!, 'Mine after all');
    await new Promise((r) => setTimeout(r, 600));
    expect(chat().conversations[0]!.title).toBe('Mine after all');
    expect(await host.rows('SELECT title, auto_titled FROM conversations')).toEqual([{ title: 'Mine after all', auto_titled: 0 }]);
  });

  it.each([
    ['a failed request', () => scriptTitle('', { status: 500 }), 1],
    ['an answer of one character', () => scriptTitle('A'), 1],
    [
      'no proxy key at all',
      async () => {
        await scriptTitle('Never asked for');
        useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, orvaApiKey: '', providerKeys: [{ provider: 'openai', key: 'sk-own', active: true }] });
        await deleteCredential('ORVA_API_KEY');
      },
      0,
    ],
  ])('%s keeps the title', async (_case, arrange, requests) => {
    await arrange();
    await sendPrompts(5);
    await titleSettled();
    expect(chat().conversations[0]!.title).toBe('Prompt 1');
    expect(await titleRequests()).toHaveLength(requests);
  });

  it('takes the stored proxy key when the store has none', async () => {
    await scriptTitle('From the stored key');
    await sendPrompts(4);
    useSettingsStore.setState({ orvaApiKey: '' });
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'openai', key: 'sk-own', active: true }] });
    await sendChatTurn({ text: 'Prompt 5' });
    await vi.waitFor(() => expect(chat().conversations[0]!.title).toBe('From the stored key'));
  });
});

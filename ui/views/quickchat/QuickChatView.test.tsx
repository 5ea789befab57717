// @vitest-environment happy-dom
// The quick-chat view on the real host (the headless harness) and the
// stand-in's proxy and providers: the credential of each payment mode (the
// proxy key joined with a provider key), the answer shown and stored as it
// came, a failed answer shown and stored with the error prefix, the notices
// that stop a question, the compact quick commands, and closing outside the
// quick window.
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { ProviderKeyEntry } from '../../lib/settingsTypes';
import { useChatStore } from '../../store/chatStore';
import { useModelStore, type StoreModel } from '../../store/modelStore';
import { useSettingsStore, type SettingsData } from '../../store/settingsStore';
import { useChatHost } from '../../test/chatHost';
import { renderAt } from '../../test/view';
import { QuickChatView } from './QuickChatView';

const host = useChatHost();
const PROXY = 'POST proxy /v1/chat/completions';
const QUESTION = 'How far is the moon?';

const MODELS: StoreModel[] = [
  { id: 'gpt-4o-mini', name: 'GPT-4o mini', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0.00015, outputPricePer1k: 0.0006, available: true },
];
const answer = (content: string) => ({ json: { id: 'q1', object: 'chat.completion', choices: [{ index: 0, message: { role: 'assistant', content } }] } });

/** Types the question into the view and waits until it is no longer busy. */
async function ask(question = QUESTION, models: StoreModel[] = MODELS) {
  useModelStore.setState({ models, preferences: [] });
  const user = userEvent.setup();
  const view = renderAt('/quickchat', <QuickChatView />);
  await user.type(screen.getByTestId('quickchat-input'), `${question}{Enter}`);
  await waitFor(() => expect(screen.getByTestId('quickchat-input')).toBeEnabled(), { timeout: 10_000 });
  return view;
}

const shown = () => screen.queryByTestId('quickchat-answer')?.textContent ?? null;

/** The stored quick conversations with their messages, oldest message first. */
async function stored() {
  const conversations = await host.rows('SELECT id, title FROM conversations');
  const messages = await host.rows('SELECT role, content FROM messages ORDER BY ts, role DESC');
  return { titles: conversations.map((c) => c.title), messages: messages.map((m) => [m.role, m.content]) };
}

describe('the credential', () => {
  const key = (provider: string, k: string, active = true): ProviderKeyEntry => ({ provider, key: k, active });
  it.each([
    ['an active key of the model\'s provider', [key('anthropic', 'sk-ant-other'), key('openai', 'sk-openai-1')], ':sk-openai-1'],
    ['an inactive key of the model\'s provider before another\'s active one', [key('anthropic', 'sk-ant-other'), key('openai', 'sk-off-2', false)], ':sk-off-2'],
    ['only another provider\'s active key', [key('anthropic', 'sk-ant-3')], ':sk-ant-3'],
    ['a first active entry without a key', [key('openai', '', true), key('anthropic', 'sk-ant-3')], ''],
    ['no provider key', [], ''],
  ])('in credits mode with %s is the proxy key and, when that entry has one, ":" and its key', async (_case, providerKeys, joined) => {
    useSettingsStore.setState({ providerKeys });
    await host.standin.script(PROXY, answer('About 384,400 km.'));
    await ask();
    const [request] = await host.standin.requests(PROXY);
    expect(request?.headers['x-orva-key']).toBe(host.orvaKey + joined);
    expect(request?.headers.authorization).toBe(`Bearer ${host.accessToken}`);
    expect(request?.json).toMatchObject({ model: 'gpt-4o-mini', messages: [{ role: 'system' }, { role: 'user', content: QUESTION }] });
    expect(request?.json).not.toHaveProperty('stream');
    expect(request?.headers).not.toHaveProperty('x-orva-conversation-id');
    expect(shown()).toBe('About 384,400 km.');
  });

  it('in direct mode is the provider key alone, sent to its provider', async () => {
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [key('openai', 'sk-direct-4')] });
    await ask();
    const [request] = await host.standin.requests((r: { role: string; path: string }) => r.path === '/v1/chat/completions');
    expect([request?.role, request?.headers.authorization]).toEqual(['openai', 'Bearer sk-direct-4']);
    expect(shown()).toBe('How far is the moon?');
  });
});

describe('the answer', () => {
  it('is shown and stored as it came, context tags included, and the window\'s store opens the stored conversation', async () => {
    await host.standin.script(PROXY, answer('[CTX] astronomy\nAbout 384,400 km.'));
    await ask();
    expect(shown()).toBe('[CTX] astronomy\nAbout 384,400 km.');
    expect(screen.queryByRole('alert')).toBeNull();
    // The next question can be typed at once.
    expect(screen.getByTestId('quickchat-input')).toHaveFocus();
    await waitFor(async () => expect((await stored()).messages).toHaveLength(2));
    expect(await stored()).toEqual({
      titles: ['⚡ How far is the moon?'],
      messages: [['user', QUESTION], ['assistant', '[CTX] astronomy\nAbout 384,400 km.']],
    });
    const [conversation] = await host.rows('SELECT id FROM conversations');
    await waitFor(() => expect(useChatStore.getState().messages.map((m) => m.content)).toEqual([QUESTION, 'About 384,400 km.']));
    expect(useChatStore.getState().activeConversationId).toBe(conversation?.id);
  });

  it.each([
    ['a 402 from the proxy', 'en', { status: 402, json: { error: { message: 'Insufficient balance' } } }, 'Error: Insufficient balance'],
    ['a 429 from the proxy, in Norwegian', 'nb', { status: 429, headers: { 'Retry-After': '7' }, json: { error: { message: 'Slow down' } } }, 'Feil: Slow down'],
    ['an error without a message', 'en', { status: 500, json: { error: { code: 'boom' } } }, 'Error: {"code":"boom"}'],
  ] as const)('%s is shown and stored with the error prefix, and opens no dialog', async (_case, language, reply, text) => {
    useSettingsStore.setState({ language });
    await host.standin.script(PROXY, reply);
    await ask();
    expect(shown()).toBe(text);
    // Told apart from an answer, as an error.
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    await waitFor(async () => expect((await stored()).messages).toEqual([['user', QUESTION], ['assistant', text]]));
    expect(useSettingsStore.getState().showBuyCreditsModal).toBe(false);
    expect(useSettingsStore.getState().rateLimitInfo).toBeNull();
  });

  it('a failure before any answer is shown and stored with the error prefix', async () => {
    // A key no provider claims: no address, and the client refuses to guess.
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'openai', key: 'unknown-kind', active: true }] });
    await ask();
    expect(shown()).toMatch(/^Error: Unable to detect provider from API key/);
    expect(screen.getByRole('alert')).toHaveTextContent(/^Error: Unable to detect provider/);
    await waitFor(async () => expect((await stored()).messages).toEqual([['user', QUESTION], ['assistant', shown()]]));
    expect(await host.standin.requests()).toEqual([]);
  });

  it('a reply with neither text nor an error shows and stores nothing', async () => {
    await host.standin.script(PROXY, { json: { choices: [] } });
    await ask();
    expect(shown()).toBeNull();
    await waitFor(async () => expect((await stored()).messages).toEqual([['user', QUESTION]]));
  });
});

describe('a notice', () => {
  it.each([
    ['no models', {}, [], 'No models available. Open the main app and configure an API key in Settings.'],
    ['no proxy key in credits mode', { orvaApiKey: '' }, MODELS, '⚠️ ORVA API key is missing. Try signing out and back in, or contact support.'],
    [
      'no provider key in direct mode',
      { apiMode: 'own-key', useProxy: false, providerKeys: [] },
      MODELS,
      '⚠️ No API key configured. Go to Settings → Payment method to choose Orva Credits or add your own provider key in Settings → Providers.',
    ],
  ] as [string, Partial<SettingsData>, readonly StoreModel[], string][])('for %s stops the question, which stays stored in its ⚡ conversation', async (_case, settings, models, text) => {
    useSettingsStore.setState(settings);
    await ask(QUESTION, [...models]);
    expect(shown()).toBe(text);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    await waitFor(async () => expect(await stored()).toEqual({ titles: ['⚡ How far is the moon?'], messages: [['user', QUESTION]] }));
    expect(await host.standin.requests((r: { role: string }) => r.role !== 'account')).toEqual([]);
  });
});

describe('the view', () => {
  it('asks only with text', async () => {
    const user = userEvent.setup();
    renderAt('/quickchat', <QuickChatView />);
    expect(screen.getByTestId('quickchat-input')).toHaveFocus();
    await user.type(screen.getByTestId('quickchat-input'), '   {Enter}');
    expect(screen.getByTestId('quickchat-send')).toBeDisabled();
    expect(useChatStore.getState().conversations).toEqual([]);
  });

  it('puts a quick command in front of the question and gives the input the focus; Escape closes only the menu', async () => {
    const user = userEvent.setup();
    const view = renderAt('/quickchat', <QuickChatView />);
    await user.type(screen.getByTestId('quickchat-input'), 'la neve');
    await user.click(screen.getByTestId('quick-commands'));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(view.location()).toBe('/quickchat');
    await user.click(screen.getByTestId('quick-commands'));
    await user.click(screen.getByRole('menuitem', { name: 'Translate to English' }));
    expect(screen.getByTestId('quickchat-input')).toHaveValue('Translate the following to English: la neve');
    expect(screen.getByTestId('quickchat-input')).toHaveFocus();
  });

  it.each([
    ['Escape', async () => userEvent.keyboard('{Escape}')],
    ['the close button', async () => userEvent.click(screen.getByRole('button', { name: 'Close (Esc)' }))],
  ])('%s outside the quick window opens the chat route', async (_case, act) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const view = renderAt('/quickchat', <QuickChatView />);
    await act();
    await waitFor(() => expect(view.location()).toBe('/chat'));
  });
});

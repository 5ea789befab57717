// @vitest-environment happy-dom
// The chat view as a user meets it, on the real host (the headless harness)
// and the stand-in's proxy: Enter sends and Shift+Enter adds a line, the
// send and stop buttons with their disabled states, the replies as they
// render, and the sidebar's new chat, rename, delete and export.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Message } from '../../lib/chatTypes';
import { saveConversation, saveMessage } from '../../lib/persistence';
import { useChatStore } from '../../store/chatStore';
import { useSettingsStore } from '../../store/settingsStore';
import { useChatHost } from '../../test/chatHost';
import { renderAt } from '../../test/view';
import { ChatView } from './ChatView';
import { MessageBubble } from './MessageBubble';

const host = useChatHost();
const CHAT = 'POST proxy /v1/chat/completions';
const chat = () => useChatStore.getState();
const input = () => screen.getByTestId('chat-input') as HTMLTextAreaElement;

const reply = (content: string, patch: Partial<Message> = {}): Message => ({
  id: 'r1',
  convId: 'c1',
  role: 'assistant',
  content,
  ts: '2026-12-16T10:00:00.000Z',
  ...patch,
});

describe('the input', () => {
  it('sends on Enter, shows the answer, and adds a line on Shift+Enter', async () => {
    await host.standin.script(CHAT, { stream: { pieces: ['[CTX] a\n', 'All ', '**done**.'], gap_ms: 30 } });
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    await user.type(input(), 'First line{Shift>}{Enter}{/Shift}second line');
    expect(input().value).toBe('First line\nsecond line');
    expect(chat().messages).toEqual([]);

    await user.type(input(), '{Enter}');
    await waitFor(() => expect(screen.getByTestId('stop-button')).toBeInTheDocument());
    expect(input().value).toBe('');
    expect(input()).toBeDisabled();
    await waitFor(() => expect(chat().isLoading).toBe(false), { timeout: 10_000 });

    const [request] = await host.standin.requests(CHAT);
    expect((request?.json as { messages: unknown[] }).messages.at(-1)).toEqual({ role: 'user', content: 'First line\nsecond line' });
    const bubbles = screen.getAllByTestId('message-bubble');
    expect(bubbles.map((b) => b.dataset.role)).toEqual(['user', 'assistant']);
    // The context-tag line is never shown; the bold run is a <strong>.
    expect(bubbles[1]).toHaveTextContent(/^All done\./);
    expect(within(bubbles[1]!).getByText('done').tagName).toBe('STRONG');
    expect(screen.getByTestId('conversation-entry')).toHaveTextContent('First line');
    expect(screen.getByTestId('send-button')).toBeDisabled();
  });

  it.each([
    ['empty', '', false],
    ['white space', '   ', false],
    ['text with the buy-credits dialog open', 'Hi', true],
  ])('keeps Send disabled for %s and sends nothing on Enter', async (_name, text, dialogOpen) => {
    useSettingsStore.setState({ showBuyCreditsModal: dialogOpen });
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    if (text !== '') await user.type(input(), text);
    expect(screen.getByTestId('send-button')).toBeDisabled();
    await user.type(input(), '{Enter}');
    expect(chat().messages).toEqual([]);
    expect(await host.standin.requests(CHAT)).toEqual([]);
  });

  it('stops a slow answer with the Stop button and frees the input', async () => {
    await host.standin.script(CHAT, { stream: { pieces: ['Slow ', 'answer ', 'goes ', 'on ', 'and ', 'on'], gap_ms: 400 } });
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    await user.type(input(), 'Tell me slowly{Enter}');
    // The prompt is the last message until the reply's placeholder is added,
    // so wait for the reply's own first piece.
    await waitFor(() => expect(chat().messages.at(-1)).toMatchObject({ role: 'assistant', content: expect.stringMatching(/^Slow /) }), { timeout: 5000 });
    await user.click(screen.getByTestId('stop-button'));
    await waitFor(() => expect(screen.getByTestId('send-button')).toBeInTheDocument(), { timeout: 10_000 });
    expect(input()).not.toBeDisabled();
    expect(chat().messages.at(-1)?.content.startsWith('Slow ')).toBe(true);
  });

  it('has the keyboard focus when the chat opens, after New conversation, after picking a conversation and after a send', async () => {
    await host.standin.script(CHAT, { stream: { pieces: ['Ok.'] } });
    const at = new Date().toISOString();
    useChatStore.setState({ conversations: [{ id: 'c9', title: 'Older talk', createdAt: at, updatedAt: at }] });
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    expect(input()).toHaveFocus();
    await user.click(screen.getByTestId('new-chat'));
    expect(input()).toHaveFocus();
    await user.click(screen.getAllByTestId('conversation-entry').find((e) => e.textContent === 'Older talk')!);
    expect(input()).toHaveFocus();
    await user.type(input(), 'Hello');
    await user.click(screen.getByTestId('send-button'));
    await waitFor(() => expect(chat().messages.at(-1)).toMatchObject({ role: 'assistant', content: 'Ok.' }), { timeout: 10_000 });
    await waitFor(() => expect(input()).toHaveFocus());
  });

  it('puts a quick command in front of the typed question', async () => {
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    await user.type(input(), 'Why is the sky blue?');
    await user.click(screen.getByTestId('quick-commands'));
    await user.click(screen.getByRole('menuitem', { name: /Brief/ }));
    expect(input().value).toBe('Answer briefly in 1-2 sentences: Why is the sky blue?');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
  });

  it('sends a seed prompt with auto-send once, and only fills the input without it', async () => {
    await host.standin.script(CHAT, { stream: { pieces: ['Seeded.'], gap_ms: 10 } });
    renderAt('/chat', <ChatView />);
    act(() => chat().setPendingSeedPrompt({ text: 'Fill only', autoSend: false }));
    await waitFor(() => expect(input().value).toBe('Fill only'));
    expect(chat().pendingSeedPrompt).toBeNull();
    act(() => chat().setPendingSeedPrompt({ text: 'Send me', autoSend: true }));
    await waitFor(() => expect(chat().isLoading).toBe(false));
    await waitFor(async () => expect(await host.standin.requests(CHAT)).toHaveLength(1), { timeout: 10_000 });
    await waitFor(() => expect(chat().isLoading).toBe(false), { timeout: 10_000 });
    expect(chat().messages.filter((m) => m.role === 'user').map((m) => m.content)).toEqual(['Send me']);
  });

  it('attaches dropped files as chips and shows the overlay while they are over the column', async () => {
    renderAt('/chat', <ChatView />);
    const column = screen.getByTestId('input-row').closest('section')!;
    const files = [new File(['a'], 'notes.md'), new File(['b'], 'photo.png', { type: 'image/png' })];
    const dataTransfer = { types: ['Files'], files };
    fireEvent.dragEnter(column, { dataTransfer });
    fireEvent.dragEnter(screen.getByTestId('message-list'), { dataTransfer });
    fireEvent.dragLeave(screen.getByTestId('message-list'), { dataTransfer });
    expect(screen.getByTestId('drop-overlay')).toHaveTextContent('Drop files here to attach them');
    fireEvent.drop(column, { dataTransfer });
    expect(screen.queryByTestId('drop-overlay')).not.toBeInTheDocument();
    await waitFor(() => expect(screen.getAllByTestId('attachment-chip').map((c) => c.textContent)).toEqual(['notes.md', 'photo.png']));
    fireEvent.dragEnter(column, { dataTransfer: { types: ['text/plain'], files: [] } });
    expect(screen.queryByTestId('drop-overlay')).not.toBeInTheDocument();
  });

  it('ends the overlay when the files are dropped on the input row, which attaches them once', async () => {
    renderAt('/chat', <ChatView />);
    const row = screen.getByTestId('input-row');
    const dataTransfer = { types: ['Files'], files: [new File(['a'], 'notes.md')] };
    fireEvent.dragEnter(row, { dataTransfer });
    fireEvent.dragOver(row, { dataTransfer });
    expect(screen.getByTestId('drop-overlay')).toBeInTheDocument();
    fireEvent.drop(row, { dataTransfer });
    expect(screen.queryByTestId('drop-overlay')).not.toBeInTheDocument();
    await waitFor(() => expect(screen.getAllByTestId('attachment-chip').map((c) => c.textContent)).toEqual(['notes.md']));
    // A later drag over the column counts from nothing again.
    fireEvent.dragEnter(row.closest('section')!, { dataTransfer });
    fireEvent.dragLeave(row.closest('section')!, { dataTransfer });
    expect(screen.queryByTestId('drop-overlay')).not.toBeInTheDocument();
  });
});

describe('a conversation opened again or while it loads', () => {
  const entry = (title: string) => screen.getAllByTestId('conversation-entry').find((e) => e.textContent === title)!;
  const lastBubble = () => screen.getAllByTestId('message-bubble').at(-1)!;
  const pause = (ms: number) => act(() => new Promise<void>((r) => setTimeout(r, ms)));

  it('shows an answer that streamed on while it was closed whole, with its usage, and the answer goes on into it', async () => {
    await host.standin.script(CHAT, { stream: { pieces: ['alpha ', 'beta ', 'gamma ', 'delta'], gap_ms: 500 } });
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    await user.type(input(), 'Count for me{Enter}');
    await waitFor(() => expect(lastBubble()).toHaveTextContent(/^alpha/), { timeout: 5000 });
    const replyId = chat().messages.at(-1)!.id;

    await user.click(screen.getByTestId('new-chat'));
    // "beta " arrives while another conversation is open.
    await pause(700);
    await user.click(entry('Count for me'));
    await act(() => chat().whenMessagesLoaded());
    expect(chat().messages.find((m) => m.id === replyId)).toMatchObject({
      content: expect.stringMatching(/^alpha beta /),
      tokensSaved: 40,
      customerCharge: 0.0008,
    });
    expect(within(lastBubble()).getByTestId('message-content')).toHaveTextContent(/^alpha beta/);
    expect(screen.getByTestId('conversation-savings')).toHaveTextContent('+40');
    // The stored placeholder is left alone until the turn stores its reply over it.
    expect(await host.rows('SELECT content FROM messages WHERE id = $1', [replyId])).toEqual([{ content: '' }]);

    await waitFor(() => expect(chat().isLoading).toBe(false), { timeout: 10_000 });
    expect(within(lastBubble()).getByTestId('message-content')).toHaveTextContent(/^alpha beta gamma delta$/);
    expect(await host.rows('SELECT content FROM messages WHERE id = $1', [replyId])).toEqual([{ content: 'alpha beta gamma delta' }]);
  });

  it('sends right after a conversation is picked only once its messages are in: the request has the whole history and nothing vanishes', async () => {
    const convId = 'c-long';
    await saveConversation({ id: convId, title: 'Long talk', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });
    const history = Array.from({ length: 40 }, (_, i): Message => ({
      id: `h${i}`,
      convId,
      role: i % 2 === 0 ? 'user' : 'assistant',
      content: `Message ${i}`,
      ts: new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString(),
      tokensSaved: 0,
      recallCount: 0,
    }));
    for (const m of history) await saveMessage(m);
    await chat().loadFromDb();
    await host.standin.script(CHAT, { stream: { pieces: ['Fine.'] }, headers: { 'X-Orva-Recall-Count': '0' } });
    // The conversation's messages are read only when the test lets them (a long one on a busy machine).
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    host.intercept = async (cmd, args) => {
      if (cmd === 'plugin:sql|select' && /FROM messages\s+WHERE conv_id/.test(String(args.query))) await held;
    };
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    await user.click(entry('Long talk'));
    await user.type(input(), 'And now?{Enter}');
    await pause(100);
    expect(chat().messages.filter((m) => m.convId === convId)).toEqual([]);
    expect(await host.standin.requests(CHAT)).toEqual([]);
    release();

    await waitFor(() => expect(chat().messages.at(-1)).toMatchObject({ role: 'assistant', content: 'Fine.' }), { timeout: 10_000 });
    await waitFor(() => expect(chat().isLoading).toBe(false));
    const [request] = await host.standin.requests(CHAT);
    const sent = (request?.json as { messages: { role: string; content: string }[] }).messages;
    expect(sent).toHaveLength(42);
    expect(sent.slice(1)).toEqual([...history.map((m) => ({ role: m.role, content: m.content })), { role: 'user', content: 'And now?' }]);
    expect(chat().messages.map((m) => m.content)).toEqual([...history.map((m) => m.content), 'And now?', 'Fine.']);
    expect(screen.getAllByTestId('message-bubble')).toHaveLength(42);
    // Not a first turn, and the conversation keeps its title.
    expect(await host.rows("SELECT first_turn FROM messages WHERE conv_id = $1 AND content = 'Fine.'", [convId])).toEqual([{ first_turn: 0 }]);
    expect(chat().conversations.find((c) => c.id === convId)?.title).toBe('Long talk');
  });
});

describe('a reply', () => {
  it.each([
    ['only a context-tag line', '[CTX] something recalled\n', true],
    ['empty', '', true],
    ['text', 'Hello', false],
  ])('%s shows the typing indicator: %s', (_name, content, typing) => {
    renderAt('/chat', <MessageBubble message={reply(content)} />);
    expect(screen.queryByTestId('typing-indicator') !== null).toBe(typing);
  });

  it('shows the waiting time from 5 seconds on', () => {
    vi.useFakeTimers();
    renderAt('/chat', <MessageBubble message={reply('')} />);
    expect(screen.getByRole('status', { name: 'Generating response' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(4000));
    expect(screen.queryByTestId('typing-elapsed')).not.toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByTestId('typing-elapsed')).toHaveTextContent('5s');
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getByTestId('typing-elapsed')).toHaveTextContent('1:05');
  });

  it('renders model markup as text, code blocks with their language and tool cards that open', async () => {
    const user = userEvent.setup();
    const text = [
      '<img src=x onerror=alert(1)> intro',
      '```python\nprint("hi")\n```',
      '```tool:search\n{"args":{"q":"cats"},"output":"3 results"}\n```',
      '```tool:fetch:error\nnot json at all\n```',
    ].join('\n');
    const { container } = renderAt('/chat', <MessageBubble message={reply(text)} />);
    expect(container.querySelector('img')).toBeNull();
    expect(screen.getByText(/<img src=x onerror=alert\(1\)> intro/)).toBeInTheDocument();
    expect(screen.getByText('python')).toBeInTheDocument();
    expect(screen.getByText('print("hi")').tagName).toBe('CODE');

    const [ok, failed] = screen.getAllByTestId('tool-card');
    expect(ok).toHaveTextContent('verktøysearch{"q":"cats"}▶');
    expect(failed).toHaveAttribute('data-failed', 'true');
    expect(failed).toHaveTextContent('feiletfetch▶');
    await user.click(within(ok!).getByRole('button'));
    expect([...ok!.querySelectorAll('pre')].map((p) => p.textContent)).toEqual(['{\n  "q": "cats"\n}', '3 results']);
    expect(ok).toHaveTextContent(/Args.*Output/);
    expect(within(ok!).getByRole('button')).toHaveTextContent('▼');
    await user.click(within(failed!).getByRole('button'));
    expect(failed).toHaveTextContent('not json at all');
  });

  it.each([
    [true, 'Details ▾'],
    [false, null],
  ])('with showSavingsBox %s carries the details toggle', async (show, label) => {
    useSettingsStore.setState({ showSavingsBox: show });
    const user = userEvent.setup();
    renderAt('/chat', <MessageBubble message={reply('Hi')} />);
    const toggle = screen.queryByTestId('message-details-toggle');
    expect(toggle?.textContent ?? null).toBe(label);
    if (toggle) {
      await user.click(toggle);
      expect(toggle).toHaveTextContent('Details ▴');
    }
  });
});

describe('the sidebar', () => {
  const at = (h: number) => new Date(Date.now() - h * 3_600_000).toISOString();
  const seed = () =>
    useChatStore.setState({
      conversations: [
        { id: 'c1', title: 'Budget talk', createdAt: at(0), updatedAt: at(0) },
        { id: 'c2', title: '⚡ Quick one', createdAt: at(0), updatedAt: at(0) },
        { id: 'c3', title: 'Old plans', createdAt: at(24 * 10), updatedAt: at(24 * 10) },
      ],
    });

  it('shows the account’s totals from the usage history, reloads them after new messages and keeps them when a reload fails', async () => {
    const HISTORY = 'GET account /api/usage/history';
    const now = Date.now();
    const used = (minutesAgo: number, sent: number, out: number, savings: number) => ({
      timestamp: new Date(now - minutesAgo * 60_000).toISOString(),
      provider: 'openai',
      model: 'gpt-4o',
      tokens_input_sent: sent,
      tokens_output: out,
      customer_charge_usd: 0.01,
      customer_savings_usd: savings,
    });
    await host.standin.seedUsage({ entries: [used(5, 1000, 500, 0.25), used(60, 200, 34, 0.5)] });
    const footer = () => screen.getByTestId('sidebar-totals');
    renderAt('/chat', <ChatView />);
    await waitFor(() => expect(footer()).toHaveTextContent(/\+1,734.*\$0\.750000/));

    await host.standin.seedUsage({ entries: [used(1, 100, 0, 1), used(5, 1000, 500, 0.25), used(60, 200, 34, 0.5)] });
    await host.standin.clearRequests();
    act(() => chat().addMessage(reply('Hi', { id: 'n1' })));
    await waitFor(() => expect(footer()).toHaveTextContent(/\+1,834.*\$1\.7500$/), { timeout: 5_000 });

    await host.standin.script(HISTORY, { status: 500, forever: true });
    await host.standin.clearRequests();
    act(() => chat().addMessage(reply('Again', { id: 'n2' })));
    await waitFor(async () => expect((await host.standin.requests(HISTORY)).length).toBeGreaterThan(0), { timeout: 5_000 });
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(footer()).toHaveTextContent(/\+1,834.*\$1\.7500$/);
  });

  it('starts a new conversation in the current language and opens it empty, inviting its first message', async () => {
    useSettingsStore.setState({ language: 'nb' });
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    expect(screen.getByText('Ingen samtaler ennå')).toBeInTheDocument();
    expect(screen.getByTestId('chat-empty')).toHaveTextContent('Start en ny samtale eller velg en fra listen.');
    await user.click(screen.getByTestId('new-chat'));
    expect(chat().conversations.map((c) => c.title)).toEqual(['Ny samtale']);
    expect(chat().activeConversationId).toBe(chat().conversations[0]?.id);
    expect(screen.getByTestId('conversation-entry')).toHaveAttribute('data-active', 'true');
    // The new conversation is open: the list no longer asks to start or pick one.
    expect(screen.getByTestId('chat-empty')).toHaveTextContent('Ingen meldinger ennå. Skriv nedenfor for å starte samtalen.');
  });

  it('groups the conversations and shows a quick chat without its mark', () => {
    seed();
    renderAt('/chat', <ChatView />);
    expect(within(screen.getByTestId('conversation-group-today')).getAllByTestId('conversation-entry').map((e) => e.textContent)).toEqual([
      'Budget talk',
      'Quick one',
    ]);
    expect(screen.queryByTestId('conversation-group-yesterday')).not.toBeInTheDocument();
    expect(screen.getByTestId('conversation-group-older')).toHaveTextContent('OlderOld plans');
  });

  it.each([
    ['a new title, by Enter', '{Control>}a{/Control}  Budget 2027  {Enter}', 'Budget 2027', false],
    ['white space only', '{Control>}a{/Control}   {Enter}', 'Budget talk', undefined],
    ['a new title, but Escape', '{Control>}a{/Control}Other{Escape}', 'Budget talk', undefined],
  ])('renames to %s', async (_name, keys, title, autoTitled) => {
    seed();
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    fireEvent.contextMenu(screen.getAllByTestId('conversation-entry')[0]!, { clientX: 40, clientY: 60 });
    await user.click(screen.getByRole('menuitem', { name: 'Rename' }));
    expect(screen.getByTestId('rename-input')).toHaveFocus();
    await user.keyboard(keys);
    expect(screen.queryByTestId('rename-input')).not.toBeInTheDocument();
    const c1 = chat().conversations.find((c) => c.id === 'c1');
    expect([c1?.title, c1?.autoTitled]).toEqual([title, autoTitled]);
  });

  it('renames when the field loses focus, and deletes at once without asking', async () => {
    seed();
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    fireEvent.contextMenu(screen.getAllByTestId('conversation-entry')[0]!);
    await user.click(screen.getByRole('menuitem', { name: 'Rename' }));
    await user.keyboard('{Control>}a{/Control}Blurred');
    fireEvent.blur(screen.getByTestId('rename-input'));
    expect(chat().conversations[0]?.title).toBe('Blurred');

    fireEvent.contextMenu(screen.getAllByTestId('conversation-entry')[2]!);
    await user.click(screen.getByRole('menuitem', { name: 'Delete' }));
    expect(chat().conversations.map((c) => c.id)).toEqual(['c1', 'c2']);
    expect(host.dialogCalls().filter((c) => c.cmd !== 'plugin:dialog|save')).toEqual([]);
  });

  it('exports a conversation loaded from the database to the picked path', async () => {
    seed();
    await host.raw().then((db) =>
      db.execute(
        "INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES ('c3', 'Old plans', '2026-01-01', '2026-01-01', 'user-chat')",
      ),
    );
    const target = `${host.dir}/export.json`;
    host.presetDialogs({ save: [target] });
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    fireEvent.contextMenu(screen.getAllByTestId('conversation-entry')[2]!);
    await user.click(screen.getByRole('menuitem', { name: 'Export' }));
    await waitFor(() => expect(host.dialogCalls().length).toBeGreaterThan(0));
    const [call] = host.dialogCalls();
    expect(call?.args.options).toMatchObject({ defaultPath: 'Old-plans.json', filters: [{ name: 'JSON', extensions: ['json'] }] });
    const { readFileSync, existsSync } = await import('node:fs');
    await waitFor(() => expect(existsSync(target)).toBe(true));
    const file = JSON.parse(readFileSync(target, 'utf8'));
    expect(file.conversation.title).toBe('Old plans');
    expect(file.messages).toEqual([]);
    expect(readFileSync(target, 'utf8')).toContain('\n  "conversation": {');
  });

  it('shows a failed export as an error box and changes nothing', async () => {
    seed();
    host.presetDialogs({ save: ['/proc/forbidden/export.json'] });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const user = userEvent.setup();
    renderAt('/chat', <ChatView />);
    fireEvent.contextMenu(screen.getAllByTestId('conversation-entry')[0]!);
    await user.click(screen.getByRole('menuitem', { name: 'Export' }));
    await waitFor(() => expect(error).toHaveBeenCalledWith('[ChatSidebar] export failed:', expect.anything()));
    await waitFor(() => expect(host.dialogCalls().some((c) => c.cmd.includes('message'))).toBe(true));
    const box = host.dialogCalls().find((c) => c.cmd.includes('message'));
    expect(String(box?.args.message)).toMatch(/^Error: /);
    expect(chat().conversations).toHaveLength(3);
  });
});

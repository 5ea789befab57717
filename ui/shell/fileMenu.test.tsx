// @vitest-environment happy-dom
// The File menu's conversation entries on the real host (the headless
// harness, its preset dialog answers): New Conversation and Ctrl+N open an
// empty conversation on the chat; Export writes the open conversation to the
// picked path, says so when none is open, ends quietly on a cancel and shows
// a failed write.
import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { existsSync, readFileSync } from 'node:fs';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Message } from '../lib/chatTypes';
import { useChatStore } from '../store/chatStore';
import { useSettingsStore } from '../store/settingsStore';
import { useChatHost } from '../test/chatHost';
import { renderAt } from '../test/view';
import { MenuBar } from './MenuBar';

const host = useChatHost();
const chat = () => useChatStore.getState();

async function choose(entry: RegExp) {
  const user = userEvent.setup();
  await user.click(screen.getByRole('menuitem', { name: useSettingsStore.getState().language === 'nb' ? 'Fil' : 'File' }));
  await user.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: entry }));
}

const pressCtrlN = () =>
  act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'n', ctrlKey: true, bubbles: true, cancelable: true })));

// The harness keeps every dialog call of the file: a test reads those after its start.
let firstCall = 0;
beforeEach(() => {
  firstCall = host.dialogCalls().length;
});
const dialogs = (cmd: string) => host.dialogCalls().slice(firstCall).filter((c) => c.cmd === cmd);
const messageBoxes = () => dialogs('plugin:dialog|message');
const saveDialogs = () => dialogs('plugin:dialog|save');

describe('New Conversation', () => {
  it.each([
    ['the menu entry', 'en', () => choose(/New Conversation/), 'New conversation'],
    ['Ctrl+N', 'en', pressCtrlN, 'New conversation'],
    ['the menu entry', 'nb', () => choose(/Ny samtale/), 'Ny samtale'],
  ] as const)('from %s (%s) opens an empty conversation on the chat', async (_how, language, act, title) => {
    useSettingsStore.setState({ language });
    useChatStore.setState({
      conversations: [{ id: 'old', title: 'Old', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' }],
      activeConversationId: 'old',
      messages: [{ id: 'm1', convId: 'old', role: 'user', content: 'Hi', ts: '2026-01-01T00:00:00.000Z' }],
    });
    const view = renderAt('/dashboard', <MenuBar />);
    await act();
    expect(view.location()).toBe('/chat');
    const [created] = chat().conversations;
    expect(created?.title).toBe(title);
    expect(chat().activeConversationId).toBe(created?.id);
    expect(chat().messages).toEqual([]);
    await waitFor(async () => expect(await host.rows('SELECT title FROM conversations WHERE id = $1', [created?.id])).toEqual([{ title }]));
  });
});

describe('Export Conversation', () => {
  const conversation = { id: 'c1', title: 'Q3 report: final #2', createdAt: '2026-03-01T09:00:00.000Z', updatedAt: '2026-03-01T09:05:00.000Z' };
  const messages: Message[] = [
    { id: 'u1', convId: 'c1', role: 'user', content: 'Sum it up', ts: '2026-03-01T09:00:00.000Z', tokensSaved: 0, recallCount: 0 },
    { id: 'r1', convId: 'c1', role: 'assistant', content: 'Up 4 %.', ts: '2026-03-01T09:00:05.000Z', tokensSaved: 12, recallCount: 0 },
  ];
  const openConversation = () => useChatStore.setState({ conversations: [conversation], activeConversationId: 'c1', messages });

  it('writes the open conversation with the store\'s messages to the picked path, under the proposed name', async () => {
    openConversation();
    const target = `${host.dir}/menu-export.json`;
    host.presetDialogs({ save: [target] });
    renderAt('/chat', <MenuBar />);
    await choose(/Export Conversation/);
    await waitFor(() => expect(existsSync(target)).toBe(true));
    expect(saveDialogs()[0]?.args.options).toEqual({ defaultPath: 'Q3-report-final-2.json', filters: [{ name: 'JSON', extensions: ['json'] }] });
    const text = readFileSync(target, 'utf8');
    const file = JSON.parse(text);
    expect(file.conversation).toEqual(conversation);
    expect(file.messages).toEqual(messages);
    expect(Number.isNaN(Date.parse(file.exportedAt))).toBe(false);
    expect(text).toContain('\n  "messages": [');
    expect(messageBoxes()).toEqual([]);
  });

  it.each([
    ['en', 'Start a new conversation or pick one from the list.'],
    ['nb', 'Start en ny samtale eller velg en fra listen.'],
  ] as const)('without an open conversation (%s) says so in a message box and asks for no path', async (language, text) => {
    useSettingsStore.setState({ language });
    useChatStore.setState({ conversations: [conversation], activeConversationId: null, messages: [] });
    renderAt('/chat', <MenuBar />);
    await choose(language === 'nb' ? /Eksporter/ : /Export Conversation/);
    await waitFor(() => expect(messageBoxes()).toHaveLength(1));
    expect(messageBoxes()[0]?.args.message).toBe(text);
    expect(saveDialogs()).toEqual([]);
  });

  it('ends quietly when the save dialog is cancelled', async () => {
    openConversation();
    host.presetDialogs({ save: [null] });
    const error = vi.spyOn(console, 'error');
    renderAt('/chat', <MenuBar />);
    await choose(/Export Conversation/);
    await waitFor(() => expect(saveDialogs()).toHaveLength(1));
    // The dialog's answer is the last thing the export waits for.
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(messageBoxes()).toEqual([]);
    expect(error).not.toHaveBeenCalled();
  });

  it('logs a failed write and shows it with the error prefix; the conversation stays', async () => {
    openConversation();
    host.presetDialogs({ save: ['/proc/forbidden/export.json'] });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderAt('/chat', <MenuBar />);
    await choose(/Export Conversation/);
    await waitFor(() => expect(messageBoxes()).toHaveLength(1));
    expect(error).toHaveBeenCalledWith('[MenuBar] export failed:', expect.anything());
    expect(String(messageBoxes()[0]?.args.message)).toMatch(/^Error: .*\/proc\/forbidden/);
    expect(messageBoxes()[0]?.args.kind).toBe('error');
    expect(chat().conversations).toEqual([conversation]);
    expect(chat().messages).toEqual(messages);
  });
});

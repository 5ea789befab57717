// @vitest-environment happy-dom
// The quick-chat view outside its own window: closing falls back to the
// chat route, and a question without models keeps its conversation and
// shows the notice.
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { chatDefaults, useChatStore } from '../../store/chatStore';
import { renderAt, resetSettings } from '../../test/view';
import { QuickChatView } from './QuickChatView';

beforeEach(() => {
  resetSettings({ language: 'en' });
  useChatStore.setState(chatDefaults());
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('the quick-chat view', () => {
  it.each([
    ['Escape', async () => userEvent.keyboard('{Escape}')],
    ['the close button', async () => userEvent.click(screen.getByRole('button', { name: 'Close (Esc)' }))],
  ])('%s outside the quick window opens the chat route', async (_case, act) => {
    const view = renderAt('/quickchat', <QuickChatView />);
    expect(screen.getByTestId('quickchat-input')).toHaveFocus();
    await act();
    await waitFor(() => expect(view.location()).toBe('/chat'));
  });

  it('asks only with text, and without models shows the notice while the ⚡ conversation and question stay', async () => {
    const user = userEvent.setup();
    renderAt('/quickchat', <QuickChatView />);
    const send = screen.getByTestId('quickchat-send');
    await user.type(screen.getByTestId('quickchat-input'), '   ');
    expect(send).toBeDisabled();
    await user.type(screen.getByTestId('quickchat-input'), 'How far is the moon?{Enter}');
    expect(await screen.findByTestId('quickchat-answer')).toHaveTextContent(
      'No models available. Open the main app and configure an API key in Settings.',
    );
    const { conversations, messages } = useChatStore.getState();
    expect(conversations.map((c) => c.title)).toEqual(['⚡ How far is the moon?']);
    expect(messages.map((m) => [m.role, m.content])).toEqual([['user', 'How far is the moon?']]);
    expect(screen.getByTestId('quickchat-input')).toBeEnabled();
  });
});

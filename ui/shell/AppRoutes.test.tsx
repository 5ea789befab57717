// @vitest-environment happy-dom
// Where each sign-in state lands, from every kind of address, and where the
// welcome's choice leads.
import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { connectSettingsServices, useSettingsStore } from '../store/settingsStore';
import { renderAt, resetSettings } from '../test/view';
import { AppRoutes } from './AppRoutes';

// The account server's answer to the welcome's choice is not looked at.
vi.mock('../lib/billing/customerType', () => ({ updateCustomerType: vi.fn(async () => false) }));

const sidebarRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('./Sidebar', async (importOriginal) => {
  const real = await importOriginal<typeof import('./Sidebar')>();
  return {
    ...real,
    Sidebar: () => {
      sidebarRenders.count++;
      return createElement(real.Sidebar);
    },
  };
});

describe('the route guards', () => {
  it.each([
    // not connected
    [false, false, '/index.html', '/onboarding'],
    [false, false, '/chat', '/onboarding'],
    [false, true, '/dashboard', '/onboarding'],
    [false, true, '/welcome', '/onboarding'],
    [false, false, '/onboarding', '/onboarding'],
    // connected, not welcomed
    [true, false, '/index.html', '/welcome'],
    [true, false, '/onboarding', '/welcome'],
    [true, false, '/lab', '/welcome'],
    [true, false, '/welcome', '/welcome'],
    // connected and welcomed
    [true, true, '/index.html', '/chat'],
    [true, true, '/onboarding', '/chat'],
    [true, true, '/welcome', '/chat'],
    [true, true, '/savings', '/dashboard'],
    [true, true, '/no/such/page', '/chat'],
    [true, true, '/settings/providers/openai', '/settings/providers/openai'],
    [true, true, '/reports/compliance', '/reports/compliance'],
    // the quick chat needs no sign-in
    [false, false, '/quickchat', '/quickchat'],
  ])('connected %s, welcomed %s: %s lands on %s', (connected, welcomed, from, to) => {
    resetSettings({ isConnectedToOrvaco: connected, welcomeCompleted: welcomed });
    const view = renderAt(from, <AppRoutes />);
    expect(view.location()).toBe(to);
  });

  it('shows the frame around guarded views only, and no sidebar on the chat', () => {
    resetSettings({ isConnectedToOrvaco: true, welcomeCompleted: true });
    const chat = renderAt('/chat', <AppRoutes />);
    expect(screen.getByTestId('app-layout')).toBeInTheDocument();
    expect(screen.queryByTestId('sidebar')).toBeNull();
    expect(screen.queryByTestId('title-back')).toBeNull();
    chat.unmount();
    renderAt('/dashboard', <AppRoutes />);
    expect(screen.getByTestId('sidebar')).toBeInTheDocument();
    expect(screen.getByTestId('title-back')).toBeInTheDocument();
  });

  it('leads the first address to the chat without drawing the frame of another view on the way', () => {
    resetSettings({ isConnectedToOrvaco: true, welcomeCompleted: true });
    sidebarRenders.count = 0;
    const view = renderAt('/index.html', <AppRoutes />);
    expect(view.location()).toBe('/chat');
    expect(screen.getByTestId('chat-view')).toBeInTheDocument();
    // The chat has no frame sidebar: one drawn meant a frame for "/index.html" first.
    expect(sidebarRenders.count).toBe(0);
  });

  it('keeps the quick-chat window frameless, with its input', () => {
    resetSettings({ isConnectedToOrvaco: true, welcomeCompleted: true });
    renderAt('/quickchat', <AppRoutes />);
    expect(screen.getByTestId('quickchat-input')).toBeInTheDocument();
    expect(screen.queryByTestId('app-layout')).toBeNull();
  });

  // Marking the welcome done draws "/welcome" again before the view's own
  // navigation lands; the guard's way to the chat must not overtake it.
  it('leads an own-key user from the welcome to the page for adding the key, and keeps them there', async () => {
    resetSettings({ isConnectedToOrvaco: true, welcomeCompleted: false });
    connectSettingsServices();
    const user = userEvent.setup();
    const view = renderAt('/welcome', <AppRoutes />);
    await user.click(screen.getByRole('radio', { name: /Own API keys/ }));
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    await vi.waitFor(() => expect(view.location()).toBe('/my-api-keys'));
    await act(() => new Promise((r) => setTimeout(r, 200)));
    expect(view.location()).toBe('/my-api-keys');
    expect(useSettingsStore.getState()).toMatchObject({ apiMode: 'own-key', welcomeCompleted: true });
  });

  it('leads a logout on any guarded page to the sign-in view', async () => {
    resetSettings({ isConnectedToOrvaco: true, welcomeCompleted: true });
    const view = renderAt('/reports', <AppRoutes />);
    const { act } = await import('@testing-library/react');
    const { useSettingsStore } = await import('../store/settingsStore');
    act(() => useSettingsStore.getState().setConnectedToOrvaco(false));
    expect(view.location()).toBe('/onboarding');
  });
});

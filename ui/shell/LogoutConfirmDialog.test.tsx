// @vitest-environment happy-dom
import { fireEvent, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../store/settingsStore';
import { renderAt, resetSettings } from '../test/view';

const logout = vi.hoisted(() => ({ performLogout: vi.fn(async () => undefined) }));
vi.mock('../hooks/useLogout', async (original) => ({
  ...(await original<typeof import('../hooks/useLogout')>()),
  usePerformLogout: () => logout.performLogout,
}));
const { LogoutConfirmDialog } = await import('./LogoutConfirmDialog');

beforeEach(() => {
  resetSettings({ showLogoutConfirm: true });
  logout.performLogout.mockClear();
});

const isOpen = () => useSettingsStore.getState().showLogoutConfirm;

describe('the logout confirmation', () => {
  it('asks with its title and body', () => {
    renderAt('/chat', <LogoutConfirmDialog />);
    const dialog = screen.getByRole('dialog', { name: 'Log out?' });
    expect(dialog).toHaveAccessibleDescription('You’ll need to sign in again to continue using Orva Vendrel.');
  });

  it.each([
    ['Escape', async () => userEvent.keyboard('{Escape}')],
    ['the close button', async () => userEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['cancel', async () => userEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['a click on the backdrop', async () => fireEvent.click(screen.getByTestId('logout-dialog'))],
  ])('closes on %s without logging out', async (_what, act) => {
    renderAt('/chat', <LogoutConfirmDialog />);
    await act();
    expect(isOpen()).toBe(false);
    expect(logout.performLogout).not.toHaveBeenCalled();
  });

  it('stays open for clicks inside the panel, and logs out on confirm', async () => {
    renderAt('/chat', <LogoutConfirmDialog />);
    fireEvent.click(screen.getByRole('dialog'));
    expect(isOpen()).toBe(true);
    await userEvent.click(screen.getByRole('button', { name: 'Log out' }));
    expect(logout.performLogout).toHaveBeenCalledTimes(1);
  });

  it('is absent while not asked for', () => {
    resetSettings({ showLogoutConfirm: false });
    renderAt('/chat', <LogoutConfirmDialog />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

// @vitest-environment happy-dom
import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { buildConfig } from '../../buildConfig';
import { connectSettingsServices, useSettingsStore } from '../../store/settingsStore';
import { renderAt, resetSettings } from '../../test/view';

// The server's answer is not looked at: a refusal proceeds like a success.
const billing = vi.hoisted(() => ({ updateCustomerType: vi.fn(async (_type: string) => false) }));
vi.mock('../../lib/billing/customerType', () => billing);
const shell = vi.hoisted(() => ({ openWithShell: vi.fn(async (_target: string) => null) }));
vi.mock('../../lib/host/shell', () => shell);
const { GetStartedView } = await import('./GetStartedView');

beforeEach(() => {
  resetSettings({ isConnectedToOrvaco: true });
  connectSettingsServices();
});

describe('the get-started view', () => {
  it('offers credits by default and the honest split beside the bonuses', () => {
    renderAt('/welcome', <GetStartedView />);
    expect(screen.getByRole('radio', { name: /OrvaCo credits/ })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByRole('radio', { name: /Own API keys/ })).toHaveAttribute('aria-checked', 'false');
    expect(screen.getByTestId('honest-split-compact')).toHaveTextContent('The honest split');
  });

  it.each([
    ['credit', /OrvaCo credits/, 'orva-credits', '/chat'],
    ['api', /Own API keys/, 'own-key', '/my-api-keys'],
  ])('continuing with %s sets the payment mode, completes the welcome and opens its page', async (type, option, mode, page) => {
    const user = userEvent.setup();
    const view = renderAt('/welcome', <GetStartedView />);
    await user.click(screen.getByRole('radio', { name: option }));
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    await vi.waitFor(() => expect(view.location()).toBe(page));
    const s = useSettingsStore.getState();
    expect([s.apiMode, s.welcomeCompleted]).toEqual([mode, true]);
    expect(billing.updateCustomerType).toHaveBeenLastCalledWith(type);
    expect(view.location()).toBe(page);
  });

  it('opens the account dashboard on the site as the signed-in user', async () => {
    resetSettings({ isConnectedToOrvaco: true, userEmail: 'kari@example.no', language: 'en', theme: 'light' });
    renderAt('/welcome', <GetStartedView />);
    await userEvent.click(screen.getByRole('button', { name: /^Open your dashboard at/ }));
    await vi.waitFor(() =>
      expect(shell.openWithShell).toHaveBeenCalledWith(
        `${buildConfig.OVD_SITE_ORIGIN}/Account/Logout?ReturnUrl=%2FCustomer%2FDashboard&ovdUser=kari%40example.no&culture=en-US&theme=light`,
      ),
    );
  });
});

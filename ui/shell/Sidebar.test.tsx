// @vitest-environment happy-dom
// The sidebar's groups, widths and marking as the user sees them.
import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { useSettingsStore } from '../store/settingsStore';
import { renderAt, resetSettings } from '../test/view';
import { Sidebar } from './Sidebar';

const labels = () =>
  [...screen.getByTestId('sidebar').querySelectorAll('button')].map((b) => b.getAttribute('title') ?? b.textContent);

beforeEach(() => resetSettings());

describe('the sidebar', () => {
  it('lists the groups and their entries, and marks the current page', () => {
    renderAt('/settings', <Sidebar />);
    expect(labels()).toEqual([
      'Collapse sidebar',
      'Dashboard',
      'Collapse all',
      'Tools',
      'Chat',
      'Orva Lab',
      'Knowledge Base',
      'Economy',
      'Analytics',
      'Credit balance',
      'Payment method',
      'Providers',
      'Green AI',
      'Become an OrvaCo agent',
      'Reports & logs',
      'Reports',
      'Logs',
      'Appearance',
      'Log out',
    ]);
    // "/settings" without a tab is the payment method.
    const current = screen.getAllByRole('button', { current: 'page' });
    expect(current.map((b) => b.getAttribute('title'))).toEqual(['Payment method']);
  });

  it.each([
    ['/settings?tab=agent', ['Become an OrvaCo agent']],
    ['/settings?tab=appearance', ['Appearance']],
    ['/settings/providers/openai', ['Providers']],
    ['/logs/recall', ['Logs']],
    ['/lab', ['Orva Lab']],
  ])('on %s marks %j', (path, marked) => {
    renderAt(path, <Sidebar />);
    expect(screen.getAllByRole('button', { current: 'page' }).map((b) => b.getAttribute('title'))).toEqual(marked);
  });

  it('never marks the agent entry of an approved agent', () => {
    resetSettings({ isAgent: true });
    renderAt('/settings?tab=agent', <Sidebar />);
    expect(screen.queryAllByRole('button', { current: 'page' })).toEqual([]);
    expect(screen.getByTitle('Agent dashboard')).toBeInTheDocument();
  });

  it('folds groups, and expands all once all three are folded', async () => {
    const user = userEvent.setup();
    renderAt('/dashboard', <Sidebar />);
    for (const header of ['Tools', 'Economy', 'Reports & logs']) await user.click(screen.getByRole('button', { name: header }));
    expect(labels()).toEqual(['Collapse sidebar', 'Dashboard', 'Expand all', 'Tools', 'Economy', 'Reports & logs', 'Log out']);
    expect(useSettingsStore.getState().sidebarGroupCollapsed).toEqual({ tools: true, economy: true, reportsLogs: true });
    await user.click(screen.getByRole('button', { name: 'Expand all' }));
    expect(labels()).toContain('Knowledge Base');
    expect(screen.getByRole('button', { name: 'Collapse all' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Tools' }));
    // Not all folded: the button folds the rest.
    await user.click(screen.getByRole('button', { name: 'Collapse all' }));
    expect(useSettingsStore.getState().sidebarGroupCollapsed).toEqual({ tools: true, economy: true, reportsLogs: true });
  });

  it('collapsed, shows every entry as an icon whatever the groups, headers as dividers', async () => {
    resetSettings({ sidebarGroupCollapsed: { tools: true, economy: true, reportsLogs: true } });
    const user = userEvent.setup();
    renderAt('/dashboard', <Sidebar />);
    await user.click(screen.getByRole('button', { name: 'Collapse sidebar' }));
    const nav = screen.getByTestId('sidebar');
    expect(nav).toHaveClass('w-14');
    expect(useSettingsStore.getState().sidebarCollapsed).toBe(true);
    expect(within(nav).getByRole('button', { name: 'Knowledge Base' })).toBeInTheDocument();
    expect(within(nav).queryByText('Knowledge Base')).toBeNull();
    expect(within(nav).queryByRole('button', { name: 'Tools' })).toBeNull();
    expect(within(nav).queryByRole('button', { name: /all/ })).toBeNull();
    expect(nav.querySelectorAll('hr')).toHaveLength(3);
  });

  it('opens the page of an entry and asks before logging out', async () => {
    const user = userEvent.setup();
    const view = renderAt('/dashboard', <Sidebar />);
    await user.click(screen.getByRole('button', { name: 'Appearance' }));
    expect(view.location()).toBe('/settings?tab=appearance');
    await user.click(screen.getByRole('button', { name: 'Log out' }));
    expect(useSettingsStore.getState().showLogoutConfirm).toBe(true);
  });
});

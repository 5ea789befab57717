// @vitest-environment happy-dom
// The settings page as the user meets it, on the harness and the stand-in:
// which tab an address shows and the two older names that lead elsewhere;
// the appearance tab's controls; the notifications tab's load, switches and
// save with its 2.5 s mark; and the agent panel in each state.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useEffect } from 'react';
import { MemoryRouter, Route, Routes, useLocation, useNavigate, type NavigateFunction } from 'react-router-dom';
import { describe, expect, it, vi } from 'vitest';
import type { Answer } from '../../../tests/e2e/lib/standin.mjs';
import type { AgentApplicationStatus } from '../../lib/settingsTypes';
import { useSettingsStore } from '../../store/settingsStore';
import { untilInRealTime } from '../../test/accountFixture';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { SettingsView } from './SettingsView';

const views = useCatalogueViews();
const PREFERENCES = '/api/me/notification-preferences';

describe('the tab an address shows', () => {
  it.each([
    ['/settings', 'billing'],
    ['/settings?tab=billing', 'billing'],
    ['/settings?tab=appearance', 'appearance'],
    ['/settings?tab=models', 'models'],
    ['/settings?tab=agent', 'agent'],
    ['/settings?tab=notifications', 'notifications'],
    ['/settings?tab=nonsense', 'billing'],
    ['/settings?tab=', 'billing'],
  ])('%s shows %s', async (address, tab) => {
    renderAt(address, <SettingsView />);
    expect(screen.getByTestId('settings-view')).toHaveAttribute('data-tab', tab);
    await waitFor(() => expect(screen.queryByText('Loading…')).not.toBeInTheDocument());
  });

  it('shows the profile filling the page for the profile tab', async () => {
    renderAt('/settings?tab=profile', <SettingsView />);
    expect(await screen.findByTestId('profile-view')).toBeInTheDocument();
    expect(screen.queryByTestId('settings-view')).not.toBeInTheDocument();
    await waitFor(() => expect(screen.getByTestId('profile-view')).not.toHaveAttribute('data-loading'));
  });

  it('follows later changes of the parameter, and keeps the tab for one outside the list', async () => {
    const nav: { go?: NavigateFunction } = {};
    function Navigator() {
      const navigate = useNavigate();
      useEffect(() => {
        nav.go = navigate;
      }, [navigate]);
      return null;
    }
    renderAt('/settings?tab=agent', <><SettingsView /><Navigator /></>);
    const tab = () => screen.getByTestId('settings-view').getAttribute('data-tab');
    expect(tab()).toBe('agent');
    act(() => nav.go!('/settings?tab=appearance'));
    expect(tab()).toBe('appearance');
    act(() => nav.go!('/settings?tab=unknown'));
    expect(tab()).toBe('appearance');
    act(() => nav.go!('/settings'));
    expect(tab()).toBe('appearance');
  });

  it.each([
    ['account', '/profile'],
    ['api-mode', '/settings/providers'],
  ])('leads the older tab %s to %s in place of the history entry', (name, target) => {
    const where: { path?: string; back?: () => void } = {};
    function Here() {
      const location = useLocation();
      const navigate = useNavigate();
      where.path = location.pathname + location.search;
      where.back = () => navigate(-1);
      return null;
    }
    render(
      <MemoryRouter initialEntries={['/chat', `/settings?tab=${name}`]} initialIndex={1}>
        <Routes>
          <Route path="/settings" element={<SettingsView />} />
          <Route path="*" element={null} />
        </Routes>
        <Here />
      </MemoryRouter>,
    );
    expect(where.path).toBe(target);
    act(() => where.back!());
    expect(where.path).toBe('/chat');
  });
});

describe('the appearance tab', () => {
  it('switches the theme only by the other choice, and sets language, currency and the savings box', async () => {
    const user = userEvent.setup();
    useSettingsStore.setState({ theme: 'dark', language: 'en', currency: 'auto', showSavingsBox: true });
    renderAt('/settings?tab=appearance', <SettingsView />);
    const dark = screen.getByRole('button', { name: 'Dark' });
    const light = screen.getByRole('button', { name: 'Light' });
    expect([dark, light].map((b) => b.getAttribute('aria-pressed'))).toEqual(['true', 'false']);
    await user.click(dark);
    expect(useSettingsStore.getState().theme).toBe('dark');
    await user.click(light);
    expect(useSettingsStore.getState().theme).toBe('light');
    expect(light).toHaveAttribute('aria-pressed', 'true');

    await user.selectOptions(screen.getByLabelText('Currency'), 'nok');
    expect(useSettingsStore.getState().currency).toBe('nok');
    await user.click(screen.getByRole('switch', { name: 'Show savings per answer' }));
    expect(useSettingsStore.getState().showSavingsBox).toBe(false);
    expect(screen.getByRole('switch', { name: 'Show savings per answer' })).toHaveAttribute('aria-checked', 'false');
    expect(screen.getByTestId('appearance-hotkey')).toHaveTextContent(/^Alt \+ L$/);

    await user.selectOptions(screen.getByLabelText('Language'), 'nb');
    expect(useSettingsStore.getState().language).toBe('nb');
    expect(screen.getByRole('heading', { name: 'Utseende' })).toBeInTheDocument();
    expect(screen.getByLabelText('Valuta')).toHaveValue('nok');
  });
});

describe('the notifications tab', () => {
  const switches = () => screen.getAllByRole('switch');
  const checked = () => switches().map((s) => s.getAttribute('aria-checked') === 'true');

  async function shown() {
    renderAt('/settings?tab=notifications', <SettingsView />);
    expect(screen.getByText('Loading…')).toBeInTheDocument();
    await screen.findByRole('heading', { name: 'Notifications' });
  }

  it('shows the stored preferences in four rows, its defaults for missing members', async () => {
    await views.standin.script(`GET account ${PREFERENCES}`, { json: { emailWarn: false } });
    await shown();
    const rows = ['emailWarn', 'emailCritical', 'emailEmpty', 'emailBonusHalfBurned'].map((p) => screen.getByTestId(`notifications-row-${p}`));
    expect(rows.map((r) => within(r).getAllByRole('cell').slice(0, 2).map((c) => c.textContent))).toEqual([
      ['Low balance', 'Below $0.50'],
      ['Critically low balance', 'Below $0.10'],
      ['Balance empty', '$0.00'],
      ['Half of the bonus used', '50% bonus'],
    ]);
    expect(checked()).toEqual([false, true, true, false]);
    expect(screen.queryByTestId('notifications-endpoint-missing')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Save' })).toBeEnabled();
  });

  it.each<[string, Answer]>([
    ['a 404', { status: 404 }],
    ['a 401', { status: 401 }],
    ['a 500', { status: 500, body: 'boom' }],
    ['a body that is not JSON', { body: 'nope' }],
    ['no answer', { drop: true }],
  ])('shows the defaults, the missing endpoint and nothing to change after %s', async (_what, answer) => {
    await views.standin.script(`GET account ${PREFERENCES}`, answer);
    await shown();
    expect(screen.getByTestId('notifications-endpoint-missing')).toHaveTextContent(
      'Notification settings are not available on orvaco.test yet.',
    );
    expect(checked()).toEqual([true, true, true, false]);
    expect(switches().every((s) => (s as HTMLButtonElement).disabled)).toBe(true);
    expect(screen.getByRole('button', { name: 'Save' })).toBeDisabled();
  });

  it('sends nothing until saved, then all four; the saved mark goes after 2.5 s', async () => {
    await shown();
    fireEvent.click(switches()[0]!);
    fireEvent.click(switches()[3]!);
    expect(checked()).toEqual([false, true, true, true]);
    expect(await views.standin.requests(`PUT account ${PREFERENCES}`)).toEqual([]);

    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect(await untilInRealTime(() => screen.queryByTestId('notifications-saved') !== null)).toBe(true);
    const [put] = await views.standin.requests(`PUT account ${PREFERENCES}`);
    expect(put!.json).toEqual({ emailWarn: false, emailCritical: true, emailEmpty: true, emailBonusHalfBurned: true });
    expect(screen.getByTestId('notifications-saved')).toHaveTextContent('Saved');
    act(() => vi.advanceTimersByTime(2_499));
    expect(screen.getByTestId('notifications-saved')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByTestId('notifications-saved')).not.toBeInTheDocument();
  });

  it('keeps the switches after a failed save and shows the error until the next save', async () => {
    const user = userEvent.setup();
    await views.standin.script(`PUT account ${PREFERENCES}`, { status: 503 });
    await shown();
    await user.click(switches()[1]!);
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not save the notification settings to orvaco.test.');
    expect(checked()).toEqual([true, false, true, false]);
    expect(screen.queryByTestId('notifications-saved')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByTestId('notifications-saved')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect((await views.standin.state()).profile.notificationPreferences).toEqual({
      emailWarn: true,
      emailCritical: false,
      emailEmpty: true,
      emailBonusHalfBurned: false,
    });
  });
});

describe('the agent tab', () => {
  it.each<[string, boolean, AgentApplicationStatus, string | null, string, string[], string | null]>([
    ['no application', false, 'none', null, 'none', ['Agents recommend', 'The application opens'], 'Apply to become an agent'],
    ['a pending application', false, 'pending', null, 'pending', ['We are reviewing'], null],
    ['an approved agent with a code', false, 'approved', 'AG-42', 'approved', ['Share your code'], 'Open agent dashboard at orvaco.test'],
    ['a declined application', false, 'rejected', null, 'rejected', ['Your application was not approved'], 'Apply again'],
    ['isAgent over a declined application', true, 'rejected', null, 'approved', ['Share your code'], 'Open agent dashboard at orvaco.test'],
  ])('%s', async (_what, isAgent, status, code, shown, texts, button) => {
    useSettingsStore.setState({ isAgent, agentApplicationStatus: status, ownAgentCode: code });
    renderAt('/settings?tab=agent', <SettingsView />);
    const panel = screen.getByTestId('agent-tab');
    expect(panel).toHaveAttribute('data-status', shown);
    expect(within(panel).getByRole('heading')).toHaveTextContent('Become an OrvaCo agent');
    for (const text of texts) expect(panel).toHaveTextContent(text);
    if (code) expect(within(panel).getByTestId('agent-code')).toHaveTextContent(code);
    else expect(within(panel).queryByTestId('agent-code')).not.toBeInTheDocument();
    const buttons = within(panel).queryAllByRole('button');
    expect(buttons.map((b) => b.textContent)).toEqual(button ? [button] : []);
  });

  it('opens the application on the site and the dashboard as the desktop’s user', async () => {
    const user = userEvent.setup();
    useSettingsStore.setState({ agentApplicationStatus: 'none', userEmail: 'ada@example.com' });
    const { unmount } = renderAt('/settings?tab=agent', <SettingsView />);
    await user.click(screen.getByRole('button', { name: 'Apply to become an agent' }));
    await waitFor(() => expect(views.opened()).toHaveLength(1));
    unmount();
    useSettingsStore.setState({ agentApplicationStatus: 'approved' });
    renderAt('/settings?tab=agent', <SettingsView />);
    await user.click(screen.getByRole('button', { name: 'Open agent dashboard at orvaco.test' }));
    await waitFor(() => expect(views.opened()).toHaveLength(2));
    const [apply, dashboard] = views.opened().map((a) => new URL(a));
    expect([apply!.pathname, apply!.searchParams.get('culture'), apply!.searchParams.get('theme')]).toEqual(['/agent/register', 'en-US', 'dark']);
    expect([dashboard!.pathname, dashboard!.searchParams.get('ReturnUrl'), dashboard!.searchParams.get('ovdUser')]).toEqual([
      '/Account/Logout',
      '/agent/dashboard',
      'ada@example.com',
    ]);
  });
});

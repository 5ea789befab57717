// @vitest-environment happy-dom
// The banners and toasts as the user meets them, with their timers faked.
import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { connectSettingsServices, useSettingsStore } from '../../store/settingsStore';
import { renderAt, resetSettings } from '../../test/view';

const probe = vi.hoisted(() => ({ reachable: true, calls: 0 }));
vi.mock('../../lib/connectivity', async (original) => ({
  ...(await original<typeof import('../../lib/connectivity')>()),
  probeAccountServer: async () => {
    probe.calls += 1;
    return probe.reachable;
  },
}));
const update = vi.hoisted(() => ({ reply: null as null | { version: string; publishedUtc: string; downloadUrl: string; releaseNotes?: string } }));
vi.mock('../../lib/updateCheck', async (original) => ({
  ...(await original<typeof import('../../lib/updateCheck')>()),
  fetchLatestVersion: async () => update.reply,
}));
vi.mock('../../lib/host/window', () => ({ getVersion: async () => '1.53.109' }));
const host = vi.hoisted(() => ({ invoke: vi.fn(async (_cmd: string, _args?: unknown) => null) }));
vi.mock('../../lib/host/commands', () => host);
const shell = vi.hoisted(() => ({ openWithShell: vi.fn(async (_target: string) => null) }));
vi.mock('../../lib/host/shell', () => shell);

const standing = vi.hoisted(() => ({ status: null as null | Record<string, unknown>, thresholds: null as null | Record<string, number> }));
vi.mock('../../hooks/useAccountStatus', () => ({ useAccountStatus: () => standing.status }));
vi.mock('../useBillingFacts', () => ({ useSuspensionThresholds: () => standing.thresholds }));

const { OfflineBanner } = await import('./OfflineBanner');
const { AccountStatusBanner } = await import('./AccountStatusBanner');
const { UpdateBanner } = await import('./UpdateBanner');
const { WelcomeBackToast } = await import('./WelcomeBackToast');
const { RateLimitBanner } = await import('./RateLimitBanner');
const { SessionWarningBanner } = await import('./SessionWarningBanner');

const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const after = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

beforeEach(() => {
  resetSettings();
  probe.reachable = true;
  probe.calls = 0;
  update.reply = null;
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
});

describe('the connectivity banner', () => {
  it('says offline while the server does not answer, then back online for 4 s', async () => {
    probe.reachable = false;
    renderAt('/chat', <OfflineBanner />);
    await flush();
    expect(screen.getByTestId('offline-banner')).toHaveTextContent('You are offline');
    expect(useSettingsStore.getState().isVm1Reachable).toBe(false);
    probe.reachable = true;
    await act(async () => void window.dispatchEvent(new Event('focus')));
    await flush();
    expect(screen.getByTestId('reconnected-banner')).toHaveTextContent('Back online');
    expect(useSettingsStore.getState().isVm1Reachable).toBe(true);
    await after(3_900);
    expect(screen.getByTestId('reconnected-banner')).toBeInTheDocument();
    await after(100);
    expect(screen.queryByTestId('reconnected-banner')).toBeNull();
  });

  it('probes every 30 s and never shows back online while it stays online', async () => {
    renderAt('/chat', <OfflineBanner />);
    await flush();
    expect(probe.calls).toBe(1);
    await after(30_000);
    expect(probe.calls).toBe(2);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('goes offline at once when the network goes, without a probe', async () => {
    renderAt('/chat', <OfflineBanner />);
    await flush();
    await act(async () => void window.dispatchEvent(new Event('offline')));
    expect(screen.getByTestId('offline-banner')).toBeInTheDocument();
    expect(probe.calls).toBe(1);
  });
});

describe('the update banner', () => {
  it('offers a newer version with its first note, and skips it for good', async () => {
    update.reply = { version: '1.54.0', publishedUtc: '', downloadUrl: 'https://downloads.example/ovd-1.54.0.exe', releaseNotes: '# 1.54\n\n- Faster start' };
    connectSettingsServices();
    renderAt('/chat', <UpdateBanner />);
    await flush();
    const banner = screen.getByTestId('update-banner');
    expect(banner).toHaveTextContent('New version 1.54.0 available — Faster start');
    await act(async () => screen.getByRole('button', { name: 'Download' }).click());
    await flush();
    expect(shell.openWithShell).toHaveBeenCalledWith('https://downloads.example/ovd-1.54.0.exe');
    await act(async () => screen.getByRole('button', { name: 'Skip this version' }).click());
    expect(useSettingsStore.getState().skippedUpdateVersion).toBe('1.54.0');
    expect(screen.queryByTestId('update-banner')).toBeNull();
  });

  it.each([
    ['the same version', '1.53.109'],
    ['an older version', '1.52.999'],
    ['a version without digits', '1.x'],
  ])('offers nothing for %s', async (_what, version) => {
    update.reply = { version, publishedUtc: '', downloadUrl: 'https://orvaco.test/dl' };
    renderAt('/chat', <UpdateBanner />);
    await flush();
    expect(screen.queryByTestId('update-banner')).toBeNull();
  });

  it('dismisses for this run only, and checks again every 30 minutes', async () => {
    renderAt('/chat', <UpdateBanner />);
    await flush();
    expect(screen.queryByTestId('update-banner')).toBeNull();
    update.reply = { version: '1.53.110', publishedUtc: '', downloadUrl: 'https://orvaco.test/dl' };
    await after(1_800_000);
    expect(screen.getByTestId('update-banner')).toBeInTheDocument();
    await act(async () => screen.getByRole('button', { name: 'Dismiss' }).click());
    expect(screen.queryByTestId('update-banner')).toBeNull();
    expect(useSettingsStore.getState().skippedUpdateVersion).toBeNull();
  });
});

describe('the notices of the frame', () => {
  it('greets a returning user by name with the balance, for 4 s', async () => {
    resetSettings({ welcomeBackPending: true, userName: '', userEmail: 'kari@example.no', creditBalance: 2.5, creditBalanceKnown: true });
    renderAt('/chat', <WelcomeBackToast />);
    expect(screen.getByRole('status')).toHaveTextContent('Welcome back, kari');
    expect(screen.getByRole('status')).toHaveTextContent('Balance: $2.5000');
    await after(4_000);
    expect(screen.queryByRole('status')).toBeNull();
    expect(useSettingsStore.getState().welcomeBackPending).toBe(false);
  });

  it('greets without a balance while none has been read, and adds it when one arrives', () => {
    resetSettings({ welcomeBackPending: true, userName: 'Kari', creditBalance: 0 });
    renderAt('/chat', <WelcomeBackToast />);
    expect(screen.getByRole('status')).toHaveTextContent('Welcome back, Kari');
    expect(screen.getByRole('status')).not.toHaveTextContent('Balance');
    act(() => useSettingsStore.getState().setCreditBalance(0));
    expect(screen.getByRole('status')).toHaveTextContent('Balance: $0.0000');
  });

  it('counts a rate limit down and clears it at 0', async () => {
    const now = Date.now();
    resetSettings({ rateLimitInfo: { retryAfterSec: 60, limit: 20, setAt: now - 59_200 } });
    renderAt('/chat', <RateLimitBanner />);
    expect(screen.getByTestId('rate-limit-banner')).toHaveTextContent('Try again in 1s.');
    expect(screen.getByTestId('rate-limit-banner')).toHaveTextContent('allows 20 requests per minute');
    await after(1_000);
    expect(screen.queryByTestId('rate-limit-banner')).toBeNull();
    expect(useSettingsStore.getState().rateLimitInfo).toBeNull();
  });

  it('offers a new sign-in when the session could not be renewed', async () => {
    vi.useRealTimers();
    resetSettings({ sessionWarning: true });
    renderAt('/chat', <SessionWarningBanner />);
    await userEvent.click(screen.getByRole('button', { name: 'Sign in again' }));
    expect(useSettingsStore.getState().showLogoutConfirm).toBe(true);
    await userEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(useSettingsStore.getState().sessionWarning).toBe(false);
  });
});

describe('the account status banner', () => {
  const thresholds = {
    newAccountAgeDays: 30,
    newAccountSuspendUsd: 20,
    newAccountSuspendDays: 14,
    estAccountSuspendUsd: 100,
    estAccountSuspendDays: 30,
    estAccountCollectUsd: 250,
    estAccountCollectDays: 60,
  };
  const status = (patch: Record<string, unknown>) => ({ arrearsUsd: 0, suspended: false, inCollections: false, accountAgeDays: 400, ...patch });

  it('warns an established account in the warning colours, with the amount and days, and leads to the payment', async () => {
    standing.thresholds = thresholds;
    standing.status = status({ arrearsUsd: 60 });
    const view = renderAt('/dashboard', <AccountStatusBanner />);
    const banner = screen.getByTestId('account-status-banner');
    expect(banner).toHaveTextContent('Payment due Unpaid charges have reached $100.0000. Settle within 30 days to avoid suspension.');
    expect(banner.className).toContain('bg-orva-warning/10');
    vi.useRealTimers();
    await userEvent.click(screen.getByRole('button', { name: 'Pay now' }));
    expect(view.location()).toBe('/credit-balance');
  });

  it.each([
    ['a suspended new account', status({ suspended: true, accountAgeDays: 3 }), 'Account suspended'],
    ['an account in collection', status({ inCollections: true, arrearsUsd: 300 }), 'Sent to collection'],
  ])('shows %s in the danger colours', (_what, s, title) => {
    standing.thresholds = thresholds;
    standing.status = s;
    renderAt('/dashboard', <AccountStatusBanner />);
    const banner = screen.getByTestId('account-status-banner');
    expect(banner).toHaveTextContent(title);
    expect(banner.className).toContain('bg-orva-danger/10');
  });

  it.each([
    ['no status', null, thresholds],
    ['no thresholds known yet', status({ suspended: true }), null],
    ['arrears below half the suspension amount', status({ arrearsUsd: 49 }), thresholds],
  ])('shows nothing with %s', (_what, s, t) => {
    standing.status = s;
    standing.thresholds = t;
    renderAt('/dashboard', <AccountStatusBanner />);
    expect(screen.queryByTestId('account-status-banner')).toBeNull();
  });
});

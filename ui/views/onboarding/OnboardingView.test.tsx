// @vitest-environment happy-dom
// The sign-in view's phases with a fake sign-in client: what the user sees
// and what is kept, for each way a sign-in ends.
import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildConfig } from '../../buildConfig';
import { connectSettingsServices, useSettingsStore } from '../../store/settingsStore';
import { renderAt, resetSettings } from '../../test/view';
import { SIGNIN_TRACE_KEY } from './signInTrace';

const auth = vi.hoisted(() => ({
  login: vi.fn<() => Promise<void>>(),
  getIdTokenClaims: vi.fn<() => Promise<Record<string, unknown> | null>>(),
  logout: vi.fn(async () => undefined),
  startSilentRenewTimer: vi.fn(),
}));
const identity = vi.hoisted(() => ({ writeSignInIdentity: vi.fn(async (_id: string, _email: string) => undefined) }));
const host = vi.hoisted(() => ({ invoke: vi.fn(async (_cmd: string) => null) }));
const win = vi.hoisted(() => ({ unminimize: vi.fn(async () => null), setFocus: vi.fn(async () => null) }));
vi.mock('../../lib/authService', () => auth);
vi.mock('../../lib/signInIdentity', () => identity);
vi.mock('../../lib/host/commands', () => host);
vi.mock('../../lib/host/window', () => ({ getCurrentWindow: () => win }));
vi.mock('../../lib/accountProfile', () => ({ fetchOrvaKey: async () => null, fetchProfile: async () => null }));
vi.mock('../../lib/auditService', () => ({ logAuditEvent: async () => undefined }));
vi.mock('../../lib/secrets', () => ({ hydrateSecretsFromKeychain: async () => undefined, saveOrvaApiKey: () => undefined }));
const shell = vi.hoisted(() => ({ openWithShell: vi.fn(async (_target: string) => null) }));
vi.mock('../../lib/host/shell', () => shell);

const { OnboardingView } = await import('./OnboardingView');

/** A login the test settles. */
function pendingLogin() {
  let settle!: { resolve: () => void; reject: (e: unknown) => void };
  auth.login.mockImplementation(
    () =>
      new Promise<void>((resolve, reject) => {
        settle = { resolve, reject };
      }),
  );
  return () => settle;
}

const button = () => screen.getByTestId('signin-button');
const storedTrace = (): string[] => JSON.parse(localStorage.getItem(SIGNIN_TRACE_KEY) ?? '[]');
const texts = (lines: string[]) => lines.map((l) => l.replace(/^\[\d\d:\d\d:\d\d\.\d{3}\] /, ''));

beforeEach(() => {
  resetSettings();
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => vi.clearAllMocks());

describe('the sign-in view', () => {
  it('waits for the browser with the button disabled; a second click does nothing', async () => {
    const settle = pendingLogin();
    renderAt('/onboarding', <OnboardingView />);
    await userEvent.click(button());
    expect(button()).toHaveTextContent('Waiting for sign-in to complete…');
    expect(button()).toBeDisabled();
    expect(screen.getByText(/A browser window has opened/)).toBeInTheDocument();
    await userEvent.click(button());
    expect(auth.login).toHaveBeenCalledTimes(1);
    await act(async () => settle().reject(new Error('OIDC callback cancelled by user')));
  });

  it.each([
    ['the wait timed out', 'OIDC callback timed out', 'Sign-in timed out. Please try again.'],
    ['the token endpoint timed out', 'Token endpoint timed out after 30s', 'Sign-in timed out. Please try again.'],
    ['a state mismatch', 'OIDC state mismatch — possible CSRF, aborting', 'Sign-in state mismatch. For your security, please try again.'],
    ['the host request failed', 'Request failed: Could not resolve host (url: https://orvaco.test/connect/token, method: POST)', 'Could not reach the sign-in server. Check your connection.'],
    ['the port is taken', 'Failed to bind 127.0.0.1:19847: Address already in use', 'Sign-in failed. Please try again.'],
  ])('shows its text when %s, and may start again', async (_what, message, shown) => {
    auth.login.mockRejectedValue(new Error(message));
    renderAt('/onboarding', <OnboardingView />);
    await userEvent.click(button());
    expect(await screen.findByRole('alert')).toHaveTextContent(shown);
    expect(button()).toBeEnabled();
    expect(button()).toHaveTextContent('Sign in');
    expect(texts(storedTrace()).slice(-2)).toEqual([`CATCH: ${message.slice(0, 120)}`, 'handleSignIn FINALLY (signingInRef = false)']);
  });

  it('cancels through the host; the button waits for the cancelled wait to answer', async () => {
    const settle = pendingLogin();
    renderAt('/onboarding', <OnboardingView />);
    await userEvent.click(button());
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(host.invoke).toHaveBeenCalledWith('oidc_cancel_callback');
    expect(button()).toHaveTextContent('Sign in');
    expect(button()).toBeDisabled();
    await act(async () => settle().reject(new Error('OIDC callback cancelled by user')));
    expect(button()).toBeEnabled();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(texts(storedTrace()).slice(-2)).toEqual(['CATCH: OIDC callback cancelled by user', 'handleSignIn FINALLY (signingInRef = false)']);
  });

  it('records the identity, connects and goes on to the welcome, tracing each step', async () => {
    auth.login.mockResolvedValue();
    auth.getIdTokenClaims.mockResolvedValue({ sub: 'user-0123456789abcdef', preferred_username: 'kari@example.no' });
    const view = renderAt('/onboarding', <OnboardingView />);
    await userEvent.click(button());
    await vi.waitFor(() => expect(view.location()).toBe('/welcome'));
    expect(identity.writeSignInIdentity).toHaveBeenCalledWith('user-0123456789abcdef', 'kari@example.no');
    expect(useSettingsStore.getState()).toMatchObject({ isConnectedToOrvaco: true, userEmail: 'kari@example.no' });
    expect(auth.startSilentRenewTimer).toHaveBeenCalled();
    expect(win.setFocus).toHaveBeenCalled();
    expect(auth.logout).not.toHaveBeenCalled();
    expect(texts(storedTrace())).toEqual([
      'handleSignIn START — phase=opening',
      'phase=awaiting → calling login()',
      'login() resolved — tokens persisted to keychain',
      'focusOvdWindow done',
      'getIdTokenClaims done — sub=user-0123456',
      'writing USER_ID/USER_EMAIL to SQLite',
      'SQLite USER_ID/USER_EMAIL written + verified',
      'setConnectedToOrvaco(true) called',
      'useEffect navigate /welcome (isConnectedToOrvaco=true, welcomeCompleted=false)',
      'hydrateSecretsFromKeychain completed',
      'finishOnboarding() returned — navigate(/chat) fired',
      'handleSignIn FINALLY (signingInRef = false)',
    ]);
  });

  it('goes to the chat when the welcome was completed', async () => {
    resetSettings({ welcomeCompleted: true });
    auth.login.mockResolvedValue();
    auth.getIdTokenClaims.mockResolvedValue({ sub: 'u1', email: 'a@b.c' });
    const view = renderAt('/onboarding', <OnboardingView />);
    await userEvent.click(button());
    await vi.waitFor(() => expect(view.location()).toBe('/chat'));
  });

  it.each([
    ['no subject in the ID token', async () => auth.getIdTokenClaims.mockResolvedValue({ email: 'a@b.c' }), 'Sign-in failed. Please try again.', 'ABORT: id_token missing sub claim'],
    [
      'the identity write fails',
      async () => {
        auth.getIdTokenClaims.mockResolvedValue({ sub: 'u1' });
        identity.writeSignInIdentity.mockRejectedValueOnce(new Error('USER_ID write verification failed (wrote "u1", read back "")'));
      },
      'Could not save your session to this machine. Check disk space and try again.',
      'ABORT: SQLite write failed — USER_ID write verification failed (wrote "u1", read back "")',
    ],
  ])('when %s, shows the error and signs out again so the tokens do not stay', async (_what, arrange, shown, abort) => {
    auth.login.mockResolvedValue();
    await arrange();
    renderAt('/onboarding', <OnboardingView />);
    await userEvent.click(button());
    expect(await screen.findByRole('alert')).toHaveTextContent(shown);
    expect(auth.logout).toHaveBeenCalledTimes(1);
    expect(useSettingsStore.getState().isConnectedToOrvaco).toBe(false);
    expect(texts(storedTrace())).toContain(abort);
  });

  it.each([
    [false, '/welcome'],
    [true, '/chat'],
  ])('opened while signed in (welcome completed: %s) goes on to %s and traces why', async (welcomeCompleted, target) => {
    resetSettings({ isConnectedToOrvaco: true, welcomeCompleted });
    const view = renderAt('/onboarding', <OnboardingView />);
    await vi.waitFor(() => expect(view.location()).toBe(target));
    expect(texts(storedTrace())).toContain(
      `useEffect navigate ${target} (isConnectedToOrvaco=true, welcomeCompleted=${String(welcomeCompleted)})`,
    );
  });

  it('opens the registration page in the browser for a new account', async () => {
    resetSettings({ language: 'nb', theme: 'dark' });
    connectSettingsServices();
    renderAt('/onboarding', <OnboardingView />);
    await userEvent.click(screen.getByRole('button', { name: /^Opprett konto hos/ }));
    await vi.waitFor(() =>
      expect(shell.openWithShell).toHaveBeenCalledWith(`${buildConfig.OVD_SITE_ORIGIN}/register?culture=nb-NO&theme=dark&app=OVD`),
    );
  });

  it('restores the trace of an earlier start, and shows and clears it', async () => {
    const earlier = Array.from({ length: 40 }, (_, i) => `[00:00:00.000] earlier ${i}`);
    localStorage.setItem(SIGNIN_TRACE_KEY, JSON.stringify(earlier));
    renderAt('/onboarding', <OnboardingView />);
    // The mount adds its own line; the oldest goes.
    const toggle = screen.getByRole('button', { name: 'vis signin-trace (40)' });
    expect(storedTrace()[0]).toBe('[00:00:00.000] earlier 1');
    await userEvent.click(toggle);
    expect(screen.getByText(/earlier 39/)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'skjul signin-trace (40)' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Tøm' }));
    expect(screen.queryByTestId('signin-trace')).toBeNull();
    expect(localStorage.getItem(SIGNIN_TRACE_KEY)).toBeNull();
  });

  it.each([
    ['en', 'You were signed out because your session could no longer be renewed. Sign in again to continue.'],
    ['nb', 'Du ble logget ut fordi økten ikke lenger kunne fornyes. Logg inn igjen for å fortsette.'],
  ] as const)('in %s, says why after the server refused the renewal; a new sign-in takes the line away', async (language, line) => {
    resetSettings({ language });
    renderAt('/onboarding', <OnboardingView />);
    expect(screen.queryByTestId('signin-session-ended')).toBeNull();
    act(() => useSettingsStore.getState().setSessionEnded(true));
    expect(screen.getByRole('status')).toHaveTextContent(line);
    const settle = pendingLogin();
    await userEvent.click(button());
    expect(screen.queryByTestId('signin-session-ended')).toBeNull();
    await act(async () => settle().reject(new Error('OIDC callback cancelled by user')));
  });
});

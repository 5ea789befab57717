// The start-up's account part against the real host and the OrvaCo
// stand-in: a signed-in restart, a profile that fails and is retried, and
// a server that never answers, which must not hold the splash.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { accountPage } from '../test/accountPage';
import { captureConsole } from '../test/consoleLines';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';

let standin: Standin;
let host: TestHost;

beforeAll(async () => {
  standin = await Standin.start();
});
afterAll(async () => {
  await standin?.stop();
});
beforeEach(async () => {
  await standin.reset();
  host = await startTestHost({ env: standin.env() });
  installMemoryStorage();
  captureConsole();
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  await standin.reset();
  await host.stop();
});

/** A signed-in page (tokens stored as the sign-in client stores them) and its start-up module. */
async function signedInPage(options: { orvaKey?: boolean } = {}) {
  const page = await accountPage(host);
  await standin.signIn(page.signInTarget, options);
  const startup = await import('./startup');
  // The preferences pull reads "/api/me" too; it has its own tests, and here
  // only the profile's calls are counted.
  const { startupServices } = await import('./startupServices');
  vi.spyOn(startupServices, 'bootstrapApiSettings').mockResolvedValue();
  return { page, startup };
}

/** Polls without timers (the tests fake setTimeout), up to 15 s of real time. */
async function until(check: () => Promise<boolean>): Promise<void> {
  const end = Date.now() + 15_000;
  while (!(await check())) {
    if (Date.now() > end) throw new Error('condition not met');
    await new Promise((r) => setImmediate(r));
  }
}

const profileCalls = async () => (await standin.requests('GET account /api/me')).length;

// Each test starts a host and imports the start-up afresh: slow when the
// whole suite runs at once.
describe('the account part of the start-up', { timeout: 30_000 }, () => {
  it('on a signed-in restart connects, fetches the missing proxy key and applies the profile', async () => {
    await standin.seed({ profile: { preferredCulture: 'nb-NO', name: 'Ada L.' } });
    const { page, startup } = await signedInPage({ orvaKey: false });
    await expect(startup.runMainSequence()).resolves.toEqual({ failure: null });
    const s = page.store.getState();
    expect(s).toMatchObject({
      isConnectedToOrvaco: true,
      welcomeBackPending: true,
      orvaApiKey: 'orva_sk_standin_0001',
      creditBalance: 25,
      usdToNokRate: 10.5,
      userEmail: 'ada.lovelace@example.com',
      userName: 'Ada L.',
      language: 'nb',
      lowBalanceLevel: 'ok',
    });
    expect(await page.keyring.get('ORVA_API_KEY')).toBe('orva_sk_standin_0001');
    expect(await page.persistence.loadSetting('USER_ID')).toBe('standin-user-1');
    expect(await profileCalls()).toBe(1);
    startup.stopPage();
  });

  it('asks for no proxy key when one is stored', async () => {
    const { startup } = await signedInPage();
    await startup.runMainSequence();
    expect(await standin.requests('GET account /api/account/orva-key')).toEqual([]);
    startup.stopPage();
  });

  it('retries a failed profile after 2 s and 5 s more, then gives up', async () => {
    await standin.script('GET account /api/me', { status: 500, forever: true });
    const { page, startup } = await signedInPage();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    // The waits the page starts, by their length: the second retry's wait
    // begins only once the page has read the second failed answer, which may
    // come a while after the stand-in logged the request.
    const waits = vi.spyOn(globalThis, 'setTimeout');
    const waitsOf = (ms: number) => waits.mock.calls.filter(([, delay]) => delay === ms).length;
    await startup.runMainSequence();
    expect(page.store.getState().isConnectedToOrvaco).toBe(true);
    expect(await profileCalls()).toBe(1);
    await until(async () => waitsOf(2_000) === 1);
    await vi.advanceTimersByTimeAsync(1_900);
    expect(await profileCalls()).toBe(1);
    await vi.advanceTimersByTimeAsync(100);
    await until(async () => (await profileCalls()) === 2);
    await until(async () => waitsOf(5_000) === 1);
    await vi.advanceTimersByTimeAsync(4_900);
    expect(await profileCalls()).toBe(2);
    await vi.advanceTimersByTimeAsync(100);
    await until(async () => (await profileCalls()) === 3);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await profileCalls()).toBe(3);
    startup.stopPage();
  });

  it('stops retrying once the profile loads', async () => {
    await standin.script('GET account /api/me', { status: 500 });
    const { page, startup } = await signedInPage();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await startup.runMainSequence();
    expect(page.store.getState().creditBalance).toBe(0);
    await vi.advanceTimersByTimeAsync(2_000);
    await until(async () => page.store.getState().creditBalance === 25);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await profileCalls()).toBe(2);
    startup.stopPage();
  });

  it('ends the splash within 15 s when the server never answers', async () => {
    for (const endpoint of ['GET account /api/me', 'GET account /api/account/orva-key']) {
      await standin.script(endpoint, { hang: true, forever: true });
    }
    const { page, startup } = await signedInPage({ orvaKey: false });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let outcome: unknown = null;
    void startup.runMainSequence().then((o) => (outcome = o));
    await until(async () => (await standin.requests('GET account /api/account/orva-key')).length === 1);
    await vi.advanceTimersByTimeAsync(14_000);
    expect(outcome).toBeNull();
    await vi.advanceTimersByTimeAsync(1_000);
    await until(async () => outcome !== null);
    expect(outcome).toEqual({ failure: null });
    expect(page.store.getState().isConnectedToOrvaco).toBe(true);
    startup.stopPage();
  });

  it('gives the exchange rates and the forced preferences pull 10 s each, and logs a failed pull', async () => {
    const { page, startup } = await signedInPage();
    const { startupServices } = await import('./startupServices');
    const never = new Promise<void>(() => undefined);
    vi.spyOn(startupServices, 'fetchExchangeRates').mockReturnValue(never);
    const pull = vi.spyOn(startupServices, 'bootstrapApiSettings').mockRejectedValue(new Error('pull refused'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let outcome: unknown = null;
    void startup.runMainSequence().then((o) => (outcome = o));
    const rates = vi.mocked(startupServices.fetchExchangeRates);
    await until(async () => rates.mock.calls.length === 1);
    await vi.advanceTimersByTimeAsync(9_900);
    expect(pull).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(100);
    await until(async () => outcome !== null);
    expect(pull).toHaveBeenCalledWith(true);
    expect(warn).toHaveBeenCalledWith('[App] apiSettings bootstrap skipped:', new Error('pull refused'));
    expect(page.store.getState().creditBalance).toBe(25);
    startup.stopPage();
  });

  it('starts the model store, the outbox and the catalogue poll beside the sequence, and logs their failures', async () => {
    const { startup } = await signedInPage();
    const { startupServices } = await import('./startupServices');
    vi.spyOn(startupServices, 'loadModelStore').mockRejectedValue(new Error('models'));
    vi.spyOn(startupServices, 'startOutboxWorker').mockRejectedValue(new Error('outbox'));
    const poll = vi.spyOn(startupServices, 'startCatalogVersionPolling');
    const stopPoll = vi.spyOn(startupServices, 'stopCatalogVersionPolling');
    const removeFocusSync = vi.fn();
    vi.spyOn(startupServices, 'installApiSettingsFocusSync').mockReturnValue(removeFocusSync);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    // The design tokens' focus sync listens on the window.
    vi.stubGlobal('window', new EventTarget());
    await expect(startup.startPage('main')).resolves.toEqual({ failure: null });
    expect(warn).toHaveBeenCalledWith('[App] modelStore bootstrap failed:', new Error('models'));
    expect(warn).toHaveBeenCalledWith('[App] outbox worker failed to start:', new Error('outbox'));
    expect(poll).toHaveBeenCalledOnce();
    startup.stopPage();
    expect([stopPoll.mock.calls.length, removeFocusSync.mock.calls.length]).toEqual([1, 1]);
  });

  it('without a stored sign-in makes no account call', async () => {
    const page = await accountPage(host);
    const startup = await import('./startup');
    await startup.runMainSequence();
    expect(page.store.getState().isConnectedToOrvaco).toBe(false);
    expect(await standin.requests((r) => r.role === 'account')).toEqual([]);
  });
});

describe('the identity of a stored sign-in', { timeout: 30_000 }, () => {
  it.each([
    ['of another person: no row of the earlier account ever reaches the store, and its rows stay its own', 'b@example.com', false],
    ['of the same person under a new subject: the rows move to it and are shown', 'a@example.com', true],
  ])('a start with the stored sign-in %s', async (_what, email, sameEmail) => {
    const page = await accountPage(host);
    await page.identity.writeSignInIdentity('user-a', 'a@example.com');
    const at = '2026-01-05T10:00:00.000Z';
    await page.persistence.saveConversation({ id: 'conv-a', title: 'Plans', createdAt: at, updatedAt: at, autoTitled: false });
    await standin.seed({ profile: { id: 'user-b', email } });
    await standin.signIn(page.signInTarget, { claims: { sub: 'user-b', email } });
    // Persisted from the earlier sign-in: the page loads the user's rows at once.
    page.store.setState({ isConnectedToOrvaco: true });
    const startup = await import('./startup');
    const { startupServices } = await import('./startupServices');
    vi.spyOn(startupServices, 'bootstrapApiSettings').mockResolvedValue();
    const { useChatStore } = await import('../store/chatStore');
    const seen = new Set<string>();
    useChatStore.subscribe((s) => s.conversations.forEach((c) => seen.add(c.id)));
    vi.stubGlobal('window', new EventTarget());

    // As the root component does: the start-up, then at once the connected page's loads.
    const started = startup.startPage('main');
    await Promise.all([started, startupServices.loadConversations()]);

    expect([await page.persistence.loadSetting('USER_ID'), await page.persistence.loadSetting('USER_EMAIL')]).toEqual(['user-b', email]);
    expect(page.store.getState().userEmail).toBe(email);
    expect([...seen]).toEqual(sameEmail ? ['conv-a'] : []);
    const raw = await page.raw();
    expect(await raw.select('SELECT user_id FROM conversations', [])).toEqual([{ user_id: sameEmail ? 'user-b' : 'user-a' }]);
    startup.stopPage();
  });
});

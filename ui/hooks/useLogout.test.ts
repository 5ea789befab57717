// The logout sequence against the real host: what it removes and what it keeps.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';

let host: TestHost;

beforeEach(async () => {
  installMemoryStorage();
  host = await startTestHost();
  vi.resetModules();
  (await import('../lib/host/channel')).setTransport(host);
});
afterEach(async () => {
  await host.stop();
});

describe('performLogout', { timeout: 30_000 }, () => {
  it('writes the audit row of the old user, forgets the sign-in and keeps the rest', async () => {
    const { invoke } = await import('../lib/host/commands');
    const { saveSetting, loadSetting } = await import('../lib/persistence');
    const { openDatabase } = await import('../lib/startup/openDatabase');
    const { listAuditEvents } = await import('../lib/auditService');
    const { useSettingsStore, connectSettingsServices } = await import('../store/settingsStore');
    const { useLabStore } = await import('../store/labStore');
    const { useChatStore } = await import('../store/chatStore');
    const { useKnowledgeStore } = await import('../store/knowledgeStore');
    const { performLogout } = await import('./useLogout');
    connectSettingsServices();
    await openDatabase();
    await saveSetting('USER_ID', 'user-1');
    await saveSetting('USER_EMAIL', 'kari@example.no');
    await invoke('store_credential', { key: 'ORVA_API_KEY', value: 'orva_abc' });
    for (const key of ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN']) await invoke('store_credential', { key, value: `${key}-value` });
    await invoke('store_credential', { key: 'PROVIDER_API_KEY_OPENAI', value: '{"k":"sk-1","a":true}' });
    useSettingsStore.setState({
      isConnectedToOrvaco: true,
      welcomeCompleted: true,
      orvaApiKey: 'orva_abc',
      userEmail: 'kari@example.no',
      userName: 'Kari',
      creditBalance: 12,
      creditBalanceKnown: true,
      enterpriseDiscountPct: 10,
      sessionWarning: true,
      welcomeBackPending: true,
      rateLimitInfo: { retryAfterSec: 5, setAt: 1 },
      showLogoutConfirm: true,
      providerKeys: [{ provider: 'openai', key: 'sk-1', active: true }],
      theme: 'light',
    });
    useLabStore.setState({ isRunning: true, selectedTestId: 'x', output: 'log' });
    const conversation = { id: 'c1', title: 'Budget', createdAt: '2026-12-16T10:00:00.000Z', updatedAt: '2026-12-16T10:00:00.000Z' };
    useChatStore.setState({
      conversations: [conversation],
      activeConversationId: 'c1',
      messages: [{ id: 'm1', convId: 'c1', role: 'user', content: 'Hi', ts: '2026-12-16T10:00:00.000Z' }],
      totalTokensSaved: 40,
    });
    useKnowledgeStore.setState({
      documents: [{ id: 'd1', filename: 'plan.txt', content: 'Plan', pinned: true, createdAt: '2026-12-16T10:00:00.000Z' }],
    });
    const navigate = vi.fn();

    await performLogout(navigate);

    expect((await listAuditEvents()).map((e) => [e.category, e.action])).toEqual([['auth', 'auth.logout']]);
    for (const key of ['ORVA_API_KEY', 'AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN']) {
      expect(await invoke('get_credential', { key })).toBeNull();
    }
    expect(await invoke('get_credential', { key: 'PROVIDER_API_KEY_OPENAI' })).toBe('{"k":"sk-1","a":true}');
    expect([await loadSetting('USER_ID'), await loadSetting('USER_EMAIL')]).toEqual(['user-1', 'kari@example.no']);
    const s = useSettingsStore.getState();
    expect(s).toMatchObject({
      isConnectedToOrvaco: false,
      orvaApiKey: '',
      userEmail: '',
      userName: '',
      creditBalance: 0,
      creditBalanceKnown: false,
      enterpriseDiscountPct: null,
      sessionWarning: false,
      welcomeBackPending: false,
      rateLimitInfo: null,
      showLogoutConfirm: false,
      providerKeys: [],
      welcomeCompleted: true,
      theme: 'light',
    });
    expect(useLabStore.getState()).toMatchObject({ isRunning: false, selectedTestId: null, output: '' });
    expect(useChatStore.getState()).toMatchObject({ conversations: [], activeConversationId: null, messages: [], totalTokensSaved: 0 });
    expect(useKnowledgeStore.getState().documents).toEqual([]);
    expect(navigate).toHaveBeenCalledWith('/onboarding', { replace: true });
  });

  it('reaches the sign-in view when a step fails, and a repeat is harmless', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await host.stop();
    const { performLogout } = await import('./useLogout');
    const { useSettingsStore } = await import('../store/settingsStore');
    useSettingsStore.setState({ isConnectedToOrvaco: true });
    const navigate = vi.fn();
    await performLogout(navigate);
    await performLogout(navigate);
    expect(warn).toHaveBeenCalledWith('[performLogout] keychain purge failed:', expect.anything());
    expect(useSettingsStore.getState().isConnectedToOrvaco).toBe(false);
    expect(navigate).toHaveBeenCalledTimes(2);
    host = await startTestHost();
  });
});

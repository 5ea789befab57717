// @vitest-environment happy-dom
// The profile page as the user meets it, on the harness and the stand-in:
// what opening shows with and without the profile endpoint, refreshing,
// the credit bar, the links, the administrator's diagnostics (probes, the
// synchronisation diagnosis with its copy and .md, the reset after the
// native confirmation) and that nothing is written once the page is closed.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it, vi } from 'vitest';
import { persistTokens } from '../../lib/authService';
import { getDb } from '../../lib/db';
import { DB_URL } from '../../lib/db/schema';
import { Database } from '../../lib/host/sql';
import { loadSetting } from '../../lib/persistence';
import { SYNC_DIAGNOSIS_ENDPOINTS } from '../../lib/syncDiagnosis';
import { useChatStore } from '../../store/chatStore';
import { useKnowledgeStore } from '../../store/knowledgeStore';
import { useSettingsStore } from '../../store/settingsStore';
import { untilInRealTime } from '../../test/accountFixture';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { insertRows } from '../../test/rows';
import { ProfileView } from './ProfileView';

const views = useCatalogueViews({ creditBalance: 0, orvaApiKey: 'orva_sk_standin_0001', userEmail: '' });
const ME = 'GET account /api/me';
const dir = mkdtempSync(join(tmpdir(), 'ovd-profile-view-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** What the page put on the clipboard (user-event's own, which it sets up with each session). */
const clipboardText = () => navigator.clipboard.readText();

async function signInWith(claims: Record<string, unknown>) {
  await persistTokens(await views.standin.issueTokens({ claims }));
}

async function opened() {
  const view = renderAt('/profile', <ProfileView />);
  await waitFor(() => expect(screen.getByTestId('profile-view')).not.toHaveAttribute('data-loading'));
  return view;
}

const text = (testId: string) => screen.getByTestId(testId).textContent;

describe('opening the page', () => {
  it('shows the account from the profile and stores its e-mail and balance', async () => {
    await views.standin.seed({ profile: { agentCode: 'AC-42', credits: { balance: 12.5, usdToNokRate: 11 } } });
    await opened();
    expect(text('profile-name')).toBe('Ada Lovelace');
    expect(screen.getByTestId('profile-user')).toHaveTextContent('ada.lovelace@example.com');
    expect(text('profile-member-id')).toBe('Member ID: standin-user-1');
    expect(text('profile-member-since')).toBe(`Member since: ${new Date('2025-03-01T09:00:00Z').toLocaleDateString('en-US')}`);
    expect(text('profile-avatar')).toBe('A');
    expect(text('profile-agent-code')).toBe('Agent code: AC-42');
    expect(text('profile-balance')).toBe('$12.5000');
    expect(text('profile-last-synced')).toMatch(/^Last synced: \d/);
    expect(useSettingsStore.getState()).toMatchObject({ userEmail: 'ada.lovelace@example.com', creditBalance: 12.5, usdToNokRate: 11 });
    expect(await loadSetting('AGENT_ID')).toBe('AC-42');
    expect(screen.queryByTestId('profile-diagnostics')).not.toBeInTheDocument();
  });

  it('fetches and keeps the proxy key when the store holds none', async () => {
    useSettingsStore.setState({ orvaApiKey: '' });
    await opened();
    expect(useSettingsStore.getState().orvaApiKey).toBe((await views.standin.state()).orva_key);
    expect(await views.standin.requests('GET account /api/account/orva-key')).toHaveLength(1);
  });

  it('shows the ID token’s e-mail, name and subject without the profile', async () => {
    await views.standin.script(ME, { status: 500, forever: true });
    await opened();
    expect(text('profile-name')).toBe('Ada Lovelace');
    expect(text('profile-member-id')).toBe('Member ID: standin-user-1');
    expect(useSettingsStore.getState().userEmail).toBe('ada.lovelace@example.com');
    expect(screen.queryByTestId('profile-member-since')).not.toBeInTheDocument();
    expect(text('profile-agent-code')).toBe('No agent linked to your account');
    expect(text('profile-last-synced')).toMatch(/^Last synced: \d/);
    expect(screen.queryByTestId('profile-refresh-error')).not.toBeInTheDocument();
  });

  it('shows "?" and no e-mail for a user the token names neither', async () => {
    await signInWith({ name: null, email: null, preferred_username: null });
    await views.standin.script(ME, { drop: true, forever: true });
    await opened();
    expect(text('profile-avatar')).toBe('?');
    expect(text('profile-name')).toBe('No e-mail on file');
  });

  it.each<[number, string, number]>([
    [4.99, 'warning', 24.95],
    [0.5, 'danger', 2.5],
    [25, 'success', 100],
  ])('draws a balance of %s as a %s bar %s%% wide', async (balance, tone, width) => {
    await views.standin.seed({ balance });
    await opened();
    const bar = screen.getByTestId('profile-credit-bar');
    expect(bar).toHaveAttribute('data-tone', tone);
    expect(parseFloat(bar.style.width)).toBeCloseTo(width, 6);
  });

  it('writes nothing once the page has closed', async () => {
    await views.standin.script(ME, { delay_ms: 300, json: { email: 'late@example.com', credits: { balance: 99 } } });
    const warn = vi.spyOn(console, 'warn');
    const view = renderAt('/profile', <ProfileView />);
    await waitFor(async () => expect(await views.standin.requests(ME)).toHaveLength(1));
    view.unmount();
    expect(await untilInRealTime(() => warn.mock.calls.some((c) => String(c[0]).startsWith('[auth] fetchProfile /api/me keys:')))).toBe(true);
    // Let the page's own continuation run.
    await act(async () => undefined);
    expect(useSettingsStore.getState()).toMatchObject({ userEmail: '', creditBalance: 0 });
  });
});

describe('refreshing', () => {
  it('says so when no profile comes and keeps the last sync time', async () => {
    await opened();
    const synced = text('profile-last-synced');
    await views.standin.script(ME, { drop: true, forever: true });
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(await screen.findByTestId('profile-refresh-error')).toHaveTextContent('Could not refresh your profile from orvaco.test.');
    expect(text('profile-last-synced')).toBe(synced);
    expect(await views.standin.requests('POST account /connect/token')).toHaveLength(1);
  });

  it('applies a new profile but keeps the member id', async () => {
    await opened();
    await views.standin.seed({ profile: { id: 'another-id', name: 'Ada King', agentCode: 'NEW-1' }, balance: 3 });
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await waitFor(() => expect(text('profile-name')).toBe('Ada King'));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Refresh' })).toBeEnabled());
    expect(text('profile-member-id')).toBe('Member ID: standin-user-1');
    expect(text('profile-agent-code')).toBe('Agent code: NEW-1');
    expect(useSettingsStore.getState().creditBalance).toBe(3);
    expect(screen.queryByTestId('profile-refresh-error')).not.toBeInTheDocument();
  });
});

describe('links and actions', () => {
  it('opens the site’s pages as the desktop’s user, buys credits, shows usage and asks before logging out', async () => {
    const user = userEvent.setup();
    const view = await opened();
    for (const name of ['Edit profile at orvaco.test', 'Open dashboard at orvaco.test', 'Export usage data', 'Export account data']) {
      await user.click(screen.getByRole('button', { name }));
    }
    await waitFor(() => expect(views.opened()).toHaveLength(4));
    // Each address opens on its own, so they may arrive in any order.
    expect(views.opened().map((a) => new URL(a).searchParams.get('ReturnUrl')).sort()).toEqual([
      '/Customer/Billing',
      '/Customer/DataExport/account.json',
      '/Customer/DataExport/usage.csv',
      '/Customer/Profile',
    ]);
    expect(views.opened().every((a) => new URL(a).searchParams.get('ovdUser') === 'ada.lovelace@example.com')).toBe(true);

    await user.click(screen.getByRole('button', { name: 'Hourly' }));
    expect(useSettingsStore.getState().syncFrequency).toBe('hourly');
    expect(screen.getByRole('button', { name: 'Hourly' })).toHaveAttribute('aria-pressed', 'true');
    await user.click(screen.getByRole('button', { name: 'Buy credits' }));
    expect(useSettingsStore.getState()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'userInitiated' });
    await user.click(screen.getByRole('button', { name: 'Log out' }));
    expect(useSettingsStore.getState().showLogoutConfirm).toBe(true);
    expect(useSettingsStore.getState().isConnectedToOrvaco).toBe(true);
    await user.click(screen.getByRole('button', { name: 'View usage' }));
    expect(view.location()).toBe('/credit-balance');
  });
});

describe('the diagnostics', () => {
  it.each([
    ['the single text Admin', 'Admin', true],
    ['systemadmin among others', ['customer', 'systemadmin'], true],
    ['only the role user', ['user'], false],
  ])('are shown for %s: %s', async (_what, roles, shown) => {
    await signInWith({ roles });
    await opened();
    expect(screen.queryByTestId('profile-diagnostics') !== null).toBe(shown);
  });

  async function unfolded() {
    await signInWith({ roles: 'admin' });
    await opened();
    const toggle = screen.getByRole('button', { name: 'Diagnostics (show)' });
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    await userEvent.click(toggle);
    expect(screen.getByRole('button', { name: 'Diagnostics (hide)' })).toHaveAttribute('aria-expanded', 'true');
  }

  it('probes both endpoints, shows the key only in its display form and copies both', async () => {
    const user = userEvent.setup();
    await unfolded();
    await user.click(screen.getByRole('button', { name: 'Run endpoint check' }));
    const keyBox = await screen.findByTestId('diagnostics-probe-key');
    expect(keyBox).toHaveTextContent('ORVA-key endpoint');
    expect(keyBox).toHaveTextContent('Parsed: orva_sk_…');
    expect(keyBox).not.toHaveTextContent('orva_sk_standin_0001');
    expect(screen.getByTestId('diagnostics-probe-profile')).toHaveTextContent('AgentCode: ""');
    await user.click(screen.getByRole('button', { name: 'Copy result' }));
    expect((await clipboardText()).split('\n').slice(0, 6)).toEqual([
      '=== ORVA-KEY ENDPOINT ===',
      `URL:   ${new URL('/api/account/orva-key?app=ovd', keyBox.textContent!.match(/https:\/\/[^/]+/)![0]).href}`,
      'Token: present',
      'Status: 200',
      'Parsed: orva_sk_…',
      'Body:   {"orvaKey":"orva_sk_…"}',
    ]);
  });

  it('runs the diagnosis: 401 everywhere in chips, the report copied and saved as shown', async () => {
    const user = userEvent.setup();
    await unfolded();
    for (const path of SYNC_DIAGNOSIS_ENDPOINTS) {
      await views.standin.script(`GET account ${path.split('?')[0]}`, { status: 401, forever: true });
    }
    await user.click(screen.getByRole('button', { name: 'Synk-diagnostikk' }));
    const chips = await screen.findByTestId('sync-diagnosis-chips', {}, { timeout: 10_000 });
    const token = (await views.standin.state()).access_tokens.at(-1)!.token;
    expect(within(chips).getAllByText(/./).map((c) => c.textContent)).toEqual([`Token: ${token.length} tegn`, '0 OK', '17 × 401']);
    const report = screen.getByTestId('sync-diagnosis-report').textContent!;
    expect(report).toContain('- 401 Unauthorized: 17');
    expect(report).not.toContain(token);

    await user.click(screen.getByRole('button', { name: 'Kopier' }));
    expect(await clipboardText()).toBe(report);

    const target = join(dir, 'diagnosis.md');
    views.presetDialogs({ save: [target] });
    await user.click(screen.getByRole('button', { name: 'Lagre som .md' }));
    await waitFor(() => expect(readFileSync(target, 'utf8')).toBe(report));
    expect(views.dialogCalls()[0]?.args).toMatchObject({ options: { filters: [{ name: 'Markdown', extensions: ['md'] }] } });

    views.presetDialogs({ save: [join(dir, 'no-such-folder', 'diagnosis.md')] });
    await user.click(screen.getByRole('button', { name: 'Lagre som .md' }));
    expect(await screen.findByTestId('sync-diagnosis-save-error')).toHaveTextContent(/^Error: .*no-such-folder/);
  });

  describe('the reset of local data', () => {
    async function seedRows() {
      await getDb();
      const db = await Database.load(DB_URL);
      for (const t of ['messages', 'conversations', 'knowledge_docs', 'lab_results', 'analytics_events', 'audit_log']) await db.execute(`DELETE FROM ${t}`);
      await db.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', 'standin-user-1')");
      const at = '2026-01-01T00:00:00.000Z';
      for (const [user, n] of [['standin-user-1', 2], ['someone-else', 1]] as const) {
        for (let i = 0; i < n; i++) {
          const id = `${user}-${i}`;
          await insertRows(db, 'conversations', [{ id: `c-${id}`, title: 't', created_at: at, updated_at: at, user_id: user }]);
          await insertRows(db, 'messages', [
            { id: `m1-${id}`, conv_id: `c-${id}`, role: 'user', content: 'x', ts: at, user_id: user },
            { id: `m2-${id}`, conv_id: `c-${id}`, role: 'assistant', content: 'y', ts: at, user_id: user },
          ]);
          await insertRows(db, 'knowledge_docs', [{ id: `k-${id}`, filename: 'f', content: 'x', created_at: at, user_id: user }]);
          await insertRows(db, 'audit_log', [{ id: `a-${id}`, user_id: user, category: 'auth', action: 'login', ts: at }]);
        }
      }
      /** Per table, the rows of each user. */
      return async () => {
        const out: Record<string, Record<string, number>> = {};
        for (const t of ['conversations', 'messages', 'knowledge_docs', 'audit_log']) {
          const rows = await db.select<{ user_id: string; n: number }>(`SELECT user_id, COUNT(*) AS n FROM ${t} GROUP BY user_id`, []);
          out[t] = Object.fromEntries(rows.map((r) => [r.user_id, r.n]));
        }
        return out;
      };
    }

    it('deletes nothing when the answer is no', async () => {
      const counts = await seedRows();
      await unfolded();
      views.presetDialogs({ confirm: [false] });
      fireEvent.click(screen.getByRole('button', { name: 'Delete local data' }));
      await waitFor(() => expect(views.dialogCalls()).toHaveLength(1));
      expect(views.dialogCalls()[0]?.args).toMatchObject({ message: expect.stringMatching(/^Delete all your local data on this machine\?\n/) });
      const both = (mine: number, theirs: number) => ({ 'standin-user-1': mine, 'someone-else': theirs });
      expect(await counts()).toEqual({ conversations: both(2, 1), messages: both(4, 2), knowledge_docs: both(2, 1), audit_log: both(2, 1) });
      expect(screen.queryByTestId('local-data-reset-status')).not.toBeInTheDocument();
    });

    it('deletes the user’s rows after a yes, empties the chat list and the documents, and reports the six counts', async () => {
      const counts = await seedRows();
      useChatStore.setState({ conversations: [{ id: 'c-standin-user-1-0' } as never] });
      useKnowledgeStore.setState({ documents: [{ id: 'k-standin-user-1-0' } as never] });
      await views.standin.seed({ balance: 7 });
      await unfolded();
      views.presetDialogs({ confirm: [true] });
      fireEvent.click(screen.getByRole('button', { name: 'Delete local data' }));
      expect(await screen.findByText(/^Done\./)).toHaveTextContent(
        'Done. Deleted: 2 conversations, 4 messages, 2 knowledge docs, 0 lab rows, 0 analytics events, 2 audit rows.',
      );
      const theirs = (n: number) => ({ 'someone-else': n });
      expect(await counts()).toEqual({ conversations: theirs(1), messages: theirs(2), knowledge_docs: theirs(1), audit_log: theirs(1) });
      expect(useChatStore.getState().conversations).toEqual([]);
      expect(useKnowledgeStore.getState().documents).toEqual([]);
      expect(useSettingsStore.getState().creditBalance).toBe(7);
    });
  });
});

// The profile, the proxy key, the local identity and the two probes,
// against the harness and the stand-in's account server.
import { describe, expect, it, vi } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { untilInRealTime, useAccountStandin } from '../test/accountFixture';
import { accountPage, type AccountPage } from '../test/accountPage';
import { insertRows } from '../test/rows';
import { profileFromReply, type AccountProfile } from './accountProfile';

const fx = useAccountStandin();

async function signedIn(claims?: Record<string, unknown>): Promise<AccountPage> {
  const page = await accountPage(fx.host);
  await fx.standin.signIn(page.signInTarget, { orvaKey: false, ...(claims ? { claims } : {}) });
  return page;
}

describe('the profile of an /api/me reply', () => {
  const base: AccountProfile = {
    email: '',
    name: '',
    userId: '',
    creditBalance: 0,
    bonusRemainingUsd: 0,
    totalAvailableUsd: 0,
    lowBalanceLevel: null,
    enterpriseDiscountPct: null,
    enterpriseDiscountReason: null,
    enterpriseDiscountSetAt: null,
    firstPurchaseAt: null,
    preferredLanguage: null,
    preferredCurrency: 'auto',
    isAgent: false,
    ownAgentCode: null,
    agentApplicationStatus: 'none',
  };

  it.each<[string, Record<string, unknown>, Partial<AccountProfile>]>([
    ['an empty reply', {}, {}],
    ['credits with only a balance', { credits: { balance: 12.5 } }, { creditBalance: 12.5, bonusRemainingUsd: 0, totalAvailableUsd: 12.5 }],
    [
      'full credits',
      { credits: { balance: 1, bonusRemainingUsd: 2, totalAvailableUsd: 3, usdToNokRate: 10.5, lowBalanceLevel: 'warn' } },
      { creditBalance: 1, bonusRemainingUsd: 2, totalAvailableUsd: 3, usdToNokRate: 10.5, lowBalanceLevel: 'warn' },
    ],
    ['a rate of 0, a level it does not know, a balance as text', { credits: { balance: '5', usdToNokRate: 0, lowBalanceLevel: 'low' } }, {}],
    ['PascalCase and snake_case members', { Credits: { Balance: 4, bonus_remaining_usd: 1 }, Email: 'a@b.c' }, { creditBalance: 4, bonusRemainingUsd: 1, totalAvailableUsd: 4, email: 'a@b.c' }],
    ['the fall-back names', { displayName: 'Ada', userId: 'u-9', memberSince: '2024-01-01' }, { name: 'Ada', userId: 'u-9', memberSince: '2024-01-01' }],
    ['an agent code only in assignedAgent', { assignedAgent: { code: 'AG-7', id: 'ag-id' } }, { agentCode: 'AG-7', agentId: 'ag-id' }],
    ['agent fields on the reply before the agent object', { agent_id: 'top', agent: { id: 'inner', agentCode: 'C1' } }, { agentId: 'top', agentCode: 'C1' }],
    ['the agent object first of three', { agent: { id: 'a' }, assignedAgent: { id: 'b' } }, { agentId: 'a' }],
    ['a discount above 0 in snake_case', { enterprise_discount_pct: 15, enterprise_discount_reason: 'volume', enterpriseDiscountSetAt: 't' }, { enterpriseDiscountPct: 15, enterpriseDiscountReason: 'volume', enterpriseDiscountSetAt: 't' }],
    ['a discount of 0', { enterpriseDiscountPct: 0 }, {}],
    ['culture nb-NO, currency "usd"', { preferredCulture: 'nb-NO', preferredCurrency: 'usd' }, { preferredLanguage: 'nb', preferredCurrency: 'usd' }],
    ['culture en, currency NOK', { preferred_culture: 'en', preferred_currency: 'NOK' }, { preferredLanguage: 'en', preferredCurrency: 'nok' }],
    ['culture de-DE, currency EUR', { preferredCulture: 'de-DE', preferredCurrency: 'EUR' }, { preferredLanguage: null, preferredCurrency: null }],
    ['an empty currency', { preferredCurrency: '' }, { preferredCurrency: 'auto' }],
    ['a numeric currency', { preferredCurrency: 3 }, { preferredCurrency: null }],
    ['isAgent "true" as text', { isAgent: 'true', ownAgentCode: '', agentApplicationStatus: 'maybe' }, { isAgent: false, ownAgentCode: null, agentApplicationStatus: 'none' }],
    ['an approved agent', { isAgent: true, ownAgentCode: 'OWN1', agentApplicationStatus: 'approved', hasActiveOrvaKey: false }, { isAgent: true, ownAgentCode: 'OWN1', agentApplicationStatus: 'approved', hasActiveOrvaKey: false }],
  ])('reads %s', (_what, reply, expected) => {
    expect(profileFromReply(reply)).toEqual({ ...base, ...expected });
  });
});

describe('fetchProfile', () => {
  it('reads the signed-in account, logs its member names and agent fields, and stores AGENT_ID', async () => {
    await fx.standin.seed({ profile: { agentCode: 'AC-42' } });
    const page = await signedIn();
    expect(await page.profile.fetchProfile()).toMatchObject({
      email: 'ada.lovelace@example.com',
      name: 'Ada Lovelace',
      userId: 'standin-user-1',
      creditBalance: 25,
      bonusRemainingUsd: 5,
      totalAvailableUsd: 30,
      usdToNokRate: 10.5,
      lowBalanceLevel: 'ok',
      preferredLanguage: 'en',
      preferredCurrency: 'auto',
      agentCode: 'AC-42',
      memberSince: '2025-03-01T09:00:00Z',
      hasActiveOrvaKey: true,
    });
    const texts = fx.lines.map((l) => l.text);
    // The stand-in writes members in alphabetical order.
    expect(texts).toContain(`[auth] fetchProfile /api/me keys: ${Object.keys((await fx.standin.state()).profile).sort().join(', ')}`);
    expect(texts).toContain('[auth] fetchProfile: agentId="" agentCode="AC-42"');
    expect(await page.persistence.loadSetting('AGENT_ID')).toBe('AC-42');
  });

  it('answers null, sending nothing, when signed out', async () => {
    const page = await accountPage(fx.host);
    expect(await page.profile.fetchProfile()).toBeNull();
    expect(await fx.standin.requests('GET account /api/me')).toEqual([]);
  });

  it.each([
    ['a status other than 200', { status: 503, body: 'maintenance' }, '[auth] fetchProfile /api/me returned 503: maintenance'],
    ['a body that is not JSON', { body: 'hello' }, '[auth] fetchProfile failed:'],
    ['a JSON list', { json: [1] }, '[auth] fetchProfile failed: /api/me did not answer a JSON object'],
  ])('answers null for %s, with a warning', async (_what, answer, warning) => {
    const page = await signedIn();
    await fx.standin.script('GET account /api/me', answer);
    expect(await page.profile.fetchProfile()).toBeNull();
    expect(fx.lines.some((l) => l.level === 'warn' && l.text.startsWith(warning))).toBe(true);
  });

  it('answers null after 10 s when the server does not answer', async () => {
    vi.useFakeTimers({ now: Date.now(), toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const page = await signedIn();
    await fx.standin.script('GET account /api/me', { hang: true });
    const fetching = page.profile.fetchProfile();
    await untilInRealTime(async () => (await fx.standin.requests('GET account /api/me')).length > 0);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await fetching).toBeNull();
    expect(fx.lines.at(-1)).toEqual({ level: 'warn', text: '[auth] fetchProfile failed: fetchProfile timeout' });
  });
});

describe('fetchOrvaKey', () => {
  it('answers the account’s proxy key, never logging it', async () => {
    const page = await signedIn();
    const { orva_key: key } = await fx.standin.state();
    expect(await page.profile.fetchOrvaKey()).toBe(key);
    const [request] = await fx.standin.requests('GET account /api/account/orva-key');
    expect(request!.query).toBe('app=ovd');
    expect(fx.lines.map((l) => l.text)).toContain(
      `[auth] fetchOrvaKey: calling ${page.accountServer.getApiOrigin()}/api/account/orva-key?app=ovd`,
    );
  });

  it.each<[string, Answer, string | null]>([
    ['a 404', { status: 404, json: { error: 'no_orva_key' } }, '[auth] fetchOrvaKey returned 404'],
    ['an empty key', { json: { orvaKey: '' } }, null],
    ['a dropped connection', { drop: true }, '[auth] fetchOrvaKey failed:'],
  ])('answers null for %s', async (_what, answer, warning) => {
    const page = await signedIn();
    await fx.standin.script('GET account /api/account/orva-key', answer);
    expect(await page.profile.fetchOrvaKey()).toBeNull();
    if (warning) expect(fx.lines.some((l) => l.text.startsWith(warning))).toBe(true);
  });

  it('answers null without a token, with the warning', async () => {
    const page = await accountPage(fx.host);
    expect(await page.profile.fetchOrvaKey()).toBeNull();
    expect(fx.lines.map((l) => l.text)).toContain('[auth] fetchOrvaKey: no access token available');
  });
});

describe('syncUserIdFromIdToken', () => {
  async function withRows(page: AccountPage, userId: string) {
    const db = await page.raw();
    await page.db.getDb();
    await db.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', $1)", [userId]);
    const at = '2026-01-01T00:00:00.000Z';
    await insertRows(db, 'conversations', [{ id: 'c1', title: 't', created_at: at, updated_at: at, user_id: userId }]);
    await insertRows(db, 'messages', [{ id: 'm1', conv_id: 'c1', role: 'user', content: 'x', ts: at, user_id: userId }]);
    await insertRows(db, 'knowledge_docs', [{ id: 'k1', filename: 'f', content: 'x', created_at: at, user_id: userId }]);
    await insertRows(db, 'lab_results', [{ id: 'l1', test_type: 't', run_at: at, result_json: '{}', user_id: userId }]);
    await insertRows(db, 'analytics_events', [{ id: 'a1', event_type: 'e', ts: at, user_id: userId }]);
    await insertRows(db, 'audit_log', [{ id: 'u1', user_id: userId, category: 'auth', action: 'login', ts: at }]);
    return db;
  }
  const owners = async (db: Awaited<ReturnType<AccountPage['raw']>>) => {
    const out: Record<string, string[]> = {};
    for (const t of ['conversations', 'messages', 'knowledge_docs', 'lab_results', 'analytics_events', 'audit_log']) {
      out[t] = (await db.select<{ user_id: string }>(`SELECT user_id FROM ${t}`, [])).map((r) => r.user_id);
    }
    return out;
  };
  const all = (id: string, audit: string) => ({
    conversations: [id], messages: [id], knowledge_docs: [id], lab_results: [id], analytics_events: [id], audit_log: [audit],
  });

  it('changes nothing when USER_ID is the subject already', async () => {
    const page = await signedIn();
    const db = await withRows(page, 'standin-user-1');
    await page.profile.syncUserIdFromIdToken();
    expect(await owners(db)).toEqual(all('standin-user-1', 'standin-user-1'));
  });

  it('moves the earlier id’s rows to the subject when the stored e-mail is the token’s, ignoring case', async () => {
    const page = await signedIn();
    const db = await withRows(page, 'legacy-id');
    await page.persistence.saveSetting('USER_EMAIL', 'Ada.Lovelace@Example.com');
    await page.profile.syncUserIdFromIdToken();
    expect(await owners(db)).toEqual(all('standin-user-1', 'legacy-id'));
    expect(await page.persistence.loadSetting('USER_ID')).toBe('standin-user-1');
  });

  it('falls back to preferred_username for the token’s e-mail', async () => {
    const page = await signedIn({ email: null, preferred_username: 'ada@example.org' });
    const db = await withRows(page, 'legacy-id');
    await page.persistence.saveSetting('USER_EMAIL', 'ada@example.org');
    await page.profile.syncUserIdFromIdToken();
    expect(await owners(db)).toEqual(all('standin-user-1', 'legacy-id'));
  });

  it.each([
    ['another person’s e-mail', 'grace.hopper@example.com'],
    ['no stored e-mail', null],
  ])('leaves the earlier rows hidden with %s, and still makes the subject the user', async (_what, email) => {
    const page = await signedIn();
    const db = await withRows(page, 'someone-else');
    if (email) await page.persistence.saveSetting('USER_EMAIL', email);
    await page.profile.syncUserIdFromIdToken();
    expect(await owners(db)).toEqual(all('someone-else', 'someone-else'));
    expect(await page.persistence.loadSetting('USER_ID')).toBe('standin-user-1');
    expect(fx.lines.some((l) => l.level === 'warn' && l.text.startsWith('[auth] syncUserIdFromIdToken: '))).toBe(true);
  });

  it('writes the subject on a first sign-in and does nothing without an ID token', async () => {
    const page = await accountPage(fx.host);
    await page.profile.syncUserIdFromIdToken();
    expect(await page.persistence.loadSetting('USER_ID')).toBe('');
    await fx.standin.signIn(page.signInTarget);
    await page.profile.syncUserIdFromIdToken();
    expect(await page.persistence.loadSetting('USER_ID')).toBe('standin-user-1');
  });
});

describe('the probes', () => {
  it('show the proxy key only in its display form, in the prefix and the preview', async () => {
    const page = await signedIn();
    const { orva_key: key } = await fx.standin.state();
    const probe = await page.profile.probeOrvaKeyEndpoint();
    expect(probe).toEqual({
      url: `${page.accountServer.getApiOrigin()}/api/account/orva-key?app=ovd`,
      hasToken: true,
      status: 200,
      bodyPreview: JSON.stringify({ orvaKey: `${key!.slice(0, 8)}…` }),
      parsedOrvaKeyPrefix: `${key!.slice(0, 8)}…`,
    });
  });

  it('mask every text of a member named like a key, token or secret, at any depth, before the cut', async () => {
    const page = await signedIn();
    // Members in alphabetical order, as the stand-in sends them.
    const body = {
      hasActiveOrvaKey: true,
      nested: { accessToken: 'at-0123456789abcdef', list: [{ client_SECRET: 'cs-0123456789' }, { apiKey: 'short' }] },
      note: 'x'.repeat(900),
      orvaKey: 'orva_sk_live_0123456789',
    };
    await fx.standin.script('GET account /api/account/orva-key', { json: body });
    await fx.standin.script('GET account /api/me', { json: body });
    const keyProbe = await page.profile.probeOrvaKeyEndpoint();
    const profileProbe = await page.profile.probeProfileEndpoint();
    for (const preview of [keyProbe.bodyPreview, profileProbe.bodyPreview]) {
      for (const secret of ['orva_sk_live_0123456789', 'at-0123456789abcdef', 'cs-0123456789', 'short']) expect(preview).not.toContain(secret);
    }
    expect(keyProbe.bodyPreview).toBe(
      JSON.stringify({
        hasActiveOrvaKey: true,
        // No character of a token or a secret; a key's first 8 (none of a key of 8 or fewer).
        nested: { accessToken: '…', list: [{ client_SECRET: '…' }, { apiKey: '…' }] },
        note: 'x'.repeat(900),
        orvaKey: 'orva_sk_…',
      }).slice(0, 500),
    );
    expect(profileProbe.bodyPreview).toHaveLength(800);
  });

  it('hide the held proxy key and sign-in token wherever a body repeats them', async () => {
    const page = await signedIn();
    const { orva_key: key, access_tokens: tokens } = await fx.standin.state();
    const token = tokens.at(-1)!.token;
    page.store.setState({ orvaApiKey: key! });
    await fx.standin.script('GET account /api/me', { body: `echo: Bearer ${token} with ${key}` });
    expect((await page.profile.probeProfileEndpoint()).bodyPreview).toBe(`echo: Bearer … with ${key!.slice(0, 8)}…`);
  });

  it('look for the agent fields in fewer places than fetchProfile', async () => {
    const page = await signedIn();
    await fx.standin.seed({ profile: { assignedAgent: { code: 'AG-7', id: 'ag-1' }, agentProfile: { agentCode: 'AG-P' } } });
    expect(await page.profile.probeProfileEndpoint()).toMatchObject({ status: 200, agentIdFound: 'ag-1', agentCodeFound: 'AG-P' });
    await fx.standin.seed({ profile: { agentProfile: null } });
    const probe = await page.profile.probeProfileEndpoint();
    expect(probe).toMatchObject({ agentIdFound: 'ag-1', agentCodeFound: '' });
    expect(probe.topLevelKeys).toEqual(expect.arrayContaining(['id', 'email', 'credits', 'assignedAgent']));
    expect(await page.profile.fetchProfile()).toMatchObject({ agentCode: 'AG-7', agentId: 'ag-1' });
  });

  it('report a missing token and a failed command in their results', async () => {
    const page = await accountPage(fx.host);
    const origin = page.accountServer.getApiOrigin();
    expect(await page.profile.probeOrvaKeyEndpoint()).toEqual({
      url: `${origin}/api/account/orva-key?app=ovd`, hasToken: false, status: 0, bodyPreview: '', parsedOrvaKeyPrefix: null, error: 'no access token',
    });
    expect(await page.profile.probeProfileEndpoint()).toEqual({
      url: `${origin}/api/me`, hasToken: false, status: 0, topLevelKeys: [], agentIdFound: '', agentCodeFound: '', bodyPreview: '', error: 'no access token',
    });
    await fx.standin.signIn(page.signInTarget);
    await fx.standin.script('GET account /api/me', { drop: true });
    expect(await page.profile.probeProfileEndpoint()).toMatchObject({ hasToken: true, status: 0, topLevelKeys: [], error: expect.stringMatching(/^Request failed: /) });
  });
});

// The profile diagnostics' texts: the two probes as boxes and as the copied
// text, line by line; the dashboard dump's lines from a fixed snapshot; and
// the dump against the harness and the stand-in at the start of a month in
// a time zone east of UTC.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { useAccountStandin } from '../test/accountFixture';
import { accountPage } from '../test/accountPage';
import type { OrvaKeyProbeResult, ProfileProbeResult } from './accountProfile';
import type { DashboardSnapshot } from './dashboardTypes';
import { formatDashboardDump, formatProbeCopyText, orvaKeyProbeLines, profileProbeLines } from './profileDiagnostics';

const fx = useAccountStandin();

const keyProbe: OrvaKeyProbeResult = {
  url: 'https://orvaco.test/api/account/orva-key?app=ovd',
  hasToken: true,
  status: 200,
  bodyPreview: '{"orvaKey":"orva_sk_…"}',
  parsedOrvaKeyPrefix: 'orva_sk_…',
};
const profileProbe: ProfileProbeResult = {
  url: 'https://orvaco.test/api/me',
  hasToken: false,
  status: 0,
  topLevelKeys: [],
  agentIdFound: '',
  agentCodeFound: '',
  bodyPreview: '',
  error: 'no access token',
};

describe('the endpoint probes’ texts', () => {
  it('copies both probes, line by line', () => {
    expect(formatProbeCopyText(keyProbe, { ...profileProbe, topLevelKeys: ['id', 'email'], agentCodeFound: 'AG-7' }).split('\n')).toEqual([
      '=== ORVA-KEY ENDPOINT ===',
      'URL:   https://orvaco.test/api/account/orva-key?app=ovd',
      'Token: present',
      'Status: 200',
      'Parsed: orva_sk_…',
      'Body:   {"orvaKey":"orva_sk_…"}',
      '',
      '=== /api/me ENDPOINT ===',
      'URL:    https://orvaco.test/api/me',
      'Token:  MISSING',
      'Status: 0',
      'Error: no access token',
      'Keys:   id, email',
      'AgentId:   ""',
      'AgentCode: "AG-7"',
      'Body:      ',
    ]);
  });

  it('copies a probe that has not run as "(not probed)"', () => {
    expect(formatProbeCopyText(null, null).split('\n')).toEqual(['=== ORVA-KEY ENDPOINT ===', '(not probed)', '', '=== /api/me ENDPOINT ===', '(not probed)']);
  });

  it('shows each probe in its box, with "(none)" and "(empty)" for what is missing', () => {
    expect(orvaKeyProbeLines({ ...keyProbe, parsedOrvaKeyPrefix: null, bodyPreview: '', status: 0, error: 'Request failed: reset' })).toEqual([
      { text: 'URL: https://orvaco.test/api/account/orva-key?app=ovd' },
      { text: 'Token: present' },
      { text: 'Status: 0' },
      { text: 'Error: Request failed: reset', isError: true },
      { text: 'Parsed: (none)' },
      { text: 'Body: (empty)' },
    ]);
    expect(profileProbeLines({ ...profileProbe, hasToken: true, status: 200, error: undefined, topLevelKeys: ['id'], agentIdFound: 'ag-1', bodyPreview: '{"id":"u"}' })).toEqual([
      { text: 'URL: https://orvaco.test/api/me' },
      { text: 'Token: present' },
      { text: 'Status: 200' },
      { text: 'Keys: id' },
      { text: 'AgentId: "ag-1"' },
      { text: 'AgentCode: ""' },
      { text: 'Body: {"id":"u"}' },
    ]);
    expect(profileProbeLines(profileProbe)[4]).toEqual({ text: 'Keys: (none)' });
  });
});

const period = (pct: number | undefined, savings: number, charge: number) => ({
  customerSavingsUsd: savings * 0.6,
  grossSavingsUsd: savings,
  customerChargeUsd: charge,
  tokensUsed: 1234,
  tokensSaved: 99,
  requestCount: 3,
  savingsPct: pct ?? 0,
});

const snapshot: DashboardSnapshot = {
  plan: { planCode: 'team', planName: 'Team', employeeCount: 4, companyName: 'Acme' },
  employees: [
    { name: 'A', email: 'a@x', role: 'Admin', active: true },
    { name: 'B', email: 'b@x', role: 'Member', active: false },
  ],
  apiKeyCount: 3,
  billing: { today: period(50, 1, 1), month: period(71, 2.5, 1), total: period(0, 0, 0), daily30: [], recentEntries: [] },
  environment: { energyKwh: 0.5, co2Kg: 0.25, waterLiters: 2, gpuHours: 0.125, datacenterAreaM2: 0.01 },
  fetchedAtMs: 0,
};

describe('formatDashboardDump', () => {
  it('writes the sources and the figures the dashboard draws, line by line', () => {
    const text = formatDashboardDump({
      generatedAt: '2026-05-01T08:00:00.000Z',
      period: { from: '2026-05-01', to: '2026-05-03' },
      profile: null,
      history: { entries: [], summary: { totalSpentUsd: 1, totalSavingsUsd: 2.5, totalCustomerSavingsUsd: 1.5, totalOrvacoProfitUsd: 1, totalTokensSaved: 9, totalTokensUsed: 8, totalRequests: 2, totalSavingsPct: 70 } },
      snapshot,
    });
    const indented = (v: unknown) => JSON.stringify(v, null, 2).split('\n');
    expect(text.split('\n')).toEqual([
      '=== Dashborddata (speil av dashboardet) ===',
      'Genereret: 2026-05-01T08:00:00.000Z',
      'Periode:   2026-05-01 → 2026-05-03',
      '',
      '--- /api/me (fetchProfile) ---',
      '(null)',
      '',
      '--- /api/usage/history (måned, period=day) ---',
      'summary:',
      ...indented({ totalSpentUsd: 1, totalSavingsUsd: 2.5, totalCustomerSavingsUsd: 1.5, totalOrvacoProfitUsd: 1, totalTokensSaved: 9, totalTokensUsed: 8, totalRequests: 2, totalSavingsPct: 70 }),
      'entries.length: 0',
      'periods.length: (missing)',
      '',
      '--- DashboardSnapshot OVD bruker ---',
      'plan:        {"planCode":"team","planName":"Team","employeeCount":4,"companyName":"Acme"}',
      'employees:   2 rader',
      'apiKeyCount: 3',
      'billing.month:',
      ...indented(snapshot.billing.month),
      'billing.today:',
      ...indented(snapshot.billing.today),
      'environment (klima):',
      ...indented(snapshot.environment),
      '',
      '--- OVD-side tall slik dashboardet rendrer (samme felter som EnvCard og SavingsCard) ---',
      'Besparelse-prosent (VM1 total_savings_pct): 70',
      'Besparelse-prosent (OVD klient-side, kontroll): 71%',
      'Besparelse-prosent (rendret i hovedkort): 71%',
      'Tokens denne måned:         1234',
      'Spart denne måned (USD):    1.500000',
      'Charge denne måned (USD):   1.000000',
      'Energi (kWh):               0.5',
      'CO2 (kg):                   0.25',
      'Vann (L):                   2',
      'GPU-timer:                  0.125',
      'Datacenter (m²):            0.01',
    ]);
  });

  it('names what the server did not give', () => {
    const lines = formatDashboardDump({
      generatedAt: 'now',
      period: { from: 'a', to: 'b' },
      profile: null,
      history: null,
      snapshot: { ...snapshot, plan: null, employees: null, apiKeyCount: null, billing: { ...snapshot.billing, month: period(undefined, 0, 0) } },
    }).split('\n');
    expect(lines).toContain('(null — endepunkt unåelig)');
    expect(lines).toContain('plan:        (null — VM1 mangler endpoint)');
    expect(lines).toContain('employees:   (null — VM1 mangler endpoint)');
    expect(lines).toContain('apiKeyCount: (null)');
    expect(lines).toContain('Besparelse-prosent (VM1 total_savings_pct): 0');
    // Nothing paid and nothing saved: no division by zero.
    expect(lines).toContain('Besparelse-prosent (OVD klient-side, kontroll): 0%');
  });
});

describe('the dump east of UTC at the start of a month', () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'Asia/Tokyo';
  });
  afterAll(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it('covers the first day of the local month up to the local today', async () => {
    const page = await accountPage(fx.host);
    await fx.standin.signIn(page.signInTarget, { expires_in: 10 * 365 * 86_400 });
    const { runDashboardDump } = await import('./profileDiagnostics');
    vi.useFakeTimers({ toFake: ['Date'] });
    // 00:30 on 1 May in Tokyo is still 30 April in UTC.
    vi.setSystemTime(new Date('2026-05-01T00:30:00+09:00'));
    const lines = (await runDashboardDump()).split('\n');
    expect(lines.slice(1, 3)).toEqual(['Genereret: 2026-04-30T15:30:00.000Z', 'Periode:   2026-05-01 → 2026-05-01']);
    const profile = lines.indexOf('--- /api/me (fetchProfile) ---');
    expect(JSON.parse(lines.slice(profile + 1, lines.indexOf('', profile)).join('\n'))).toMatchObject({ email: 'ada.lovelace@example.com' });
    const histories = await fx.standin.requests('GET account /api/usage/history');
    const asked = histories.map((r) => new URLSearchParams(r.query)).filter((q) => q.get('limit') === '500' && q.get('period') === 'day');
    // The dump's own request and the snapshot's month: the same period.
    expect(asked.map((q) => [q.get('from'), q.get('to'), q.get('tz')])).toContainEqual(['2026-05-01', '2026-05-01', 'Asia/Tokyo']);
    expect(asked.every((q) => q.get('to')! >= q.get('from')!)).toBe(true);
  });
});

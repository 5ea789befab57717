// Two tools of the profile's diagnostics for support work: the copy text of
// the two endpoint probes, and a dump of the figures behind the dashboard
// next to the figures the dashboard draws from them. Their texts are fixed
// Norwegian and English developer texts in every language.
import { fetchProfile, type AccountProfile, type OrvaKeyProbeResult, type ProfileProbeResult } from './accountProfile';
import { getBillingHistory, getDashboardSnapshot, monthStartDate, todayDate } from './dashboardService';
import type { BillingHistory, DashboardSnapshot } from './dashboardTypes';
import { failureText } from './exportFile';

const presence = (hasToken: boolean) => (hasToken ? 'present' : 'MISSING');

/** One line of a probe's box; an error line is shown in the danger colour. */
export interface ProbeLine {
  text: string;
  isError?: boolean;
}

export const ORVA_KEY_PROBE_TITLE = 'ORVA-key endpoint';
export const PROFILE_PROBE_TITLE = '/api/me endpoint';

function commonLines(r: { url: string; hasToken: boolean; status: number; error?: string }): ProbeLine[] {
  const lines: ProbeLine[] = [{ text: `URL: ${r.url}` }, { text: `Token: ${presence(r.hasToken)}` }, { text: `Status: ${r.status}` }];
  if (r.error) lines.push({ text: `Error: ${r.error}`, isError: true });
  return lines;
}

const bodyLine = (preview: string): ProbeLine => ({ text: `Body: ${preview || '(empty)'}` });

/** The proxy-key probe's box, under its title. */
export function orvaKeyProbeLines(r: OrvaKeyProbeResult): ProbeLine[] {
  return [...commonLines(r), { text: `Parsed: ${r.parsedOrvaKeyPrefix ?? '(none)'}` }, bodyLine(r.bodyPreview)];
}

/** The profile probe's box, under its title. */
export function profileProbeLines(r: ProfileProbeResult): ProbeLine[] {
  return [
    ...commonLines(r),
    { text: `Keys: ${r.topLevelKeys.length > 0 ? r.topLevelKeys.join(', ') : '(none)'}` },
    { text: `AgentId: "${r.agentIdFound}"` },
    { text: `AgentCode: "${r.agentCodeFound}"` },
    bodyLine(r.bodyPreview),
  ];
}

/** The probes' results as one text, lines joined by "\n"; a probe not run yet is "(not probed)". */
export function formatProbeCopyText(key: OrvaKeyProbeResult | null, profile: ProfileProbeResult | null): string {
  const lines = ['=== ORVA-KEY ENDPOINT ==='];
  if (key) {
    lines.push(`URL:   ${key.url}`, `Token: ${presence(key.hasToken)}`, `Status: ${key.status}`);
    if (key.error) lines.push(`Error: ${key.error}`);
    lines.push(`Parsed: ${key.parsedOrvaKeyPrefix ?? '(none)'}`, `Body:   ${key.bodyPreview}`);
  } else {
    lines.push('(not probed)');
  }
  lines.push('', '=== /api/me ENDPOINT ===');
  if (profile) {
    lines.push(`URL:    ${profile.url}`, `Token:  ${presence(profile.hasToken)}`, `Status: ${profile.status}`);
    if (profile.error) lines.push(`Error: ${profile.error}`);
    lines.push(
      `Keys:   ${profile.topLevelKeys.join(', ')}`,
      `AgentId:   "${profile.agentIdFound}"`,
      `AgentCode: "${profile.agentCodeFound}"`,
      `Body:      ${profile.bodyPreview}`,
    );
  } else {
    lines.push('(not probed)');
  }
  return lines.join('\n');
}

export interface DumpPeriod {
  /** YYYY-MM-DD */
  from: string;
  to: string;
}

/**
 * The current month up to today, in local dates, as the dashboard's month is:
 * a UTC "today" would end the period before it starts on the first of a
 * month east of UTC.
 */
export function dashboardDumpPeriod(): DumpPeriod {
  return { from: monthStartDate(), to: todayDate() };
}

export interface DashboardDumpInput {
  generatedAt: string;
  period: DumpPeriod;
  profile: AccountProfile | null;
  /** The period's history by day. */
  history: BillingHistory | null;
  snapshot: DashboardSnapshot;
}

const indented = (value: unknown) => JSON.stringify(value, null, 2);

/** The dump's lines joined by "\n". */
export function formatDashboardDump({ generatedAt, period, profile, history, snapshot }: DashboardDumpInput): string {
  const month = snapshot.billing.month;
  const env = snapshot.environment;
  const lines = [
    '=== Dashborddata (speil av dashboardet) ===',
    `Genereret: ${generatedAt}`,
    `Periode:   ${period.from} → ${period.to}`,
    '',
    '--- /api/me (fetchProfile) ---',
    profile ? indented(profile) : '(null)',
    '',
    '--- /api/usage/history (måned, period=day) ---',
  ];
  if (history) {
    lines.push(
      'summary:',
      indented(history.summary),
      `entries.length: ${history.entries.length}`,
      `periods.length: ${history.periods ? history.periods.length : '(missing)'}`,
    );
  } else {
    lines.push('(null — endepunkt unåelig)');
  }
  const paid = month.customerChargeUsd + month.grossSavingsUsd;
  const clientSidePct = paid > 0 ? Math.round((month.grossSavingsUsd / paid) * 100) : 0;
  lines.push(
    '',
    '--- DashboardSnapshot OVD bruker ---',
    `plan:        ${snapshot.plan ? JSON.stringify(snapshot.plan) : '(null — VM1 mangler endpoint)'}`,
    `employees:   ${snapshot.employees ? `${snapshot.employees.length} rader` : '(null — VM1 mangler endpoint)'}`,
    `apiKeyCount: ${snapshot.apiKeyCount ?? '(null)'}`,
    'billing.month:',
    indented(month),
    'billing.today:',
    indented(snapshot.billing.today),
    'environment (klima):',
    indented(env),
    '',
    '--- OVD-side tall slik dashboardet rendrer (samme felter som EnvCard og SavingsCard) ---',
    `Besparelse-prosent (VM1 total_savings_pct): ${history?.summary.totalSavingsPct ?? 0}`,
    `Besparelse-prosent (OVD klient-side, kontroll): ${clientSidePct}%`,
    `Besparelse-prosent (rendret i hovedkort): ${month.savingsPct}%`,
    `Tokens denne måned:         ${month.tokensUsed}`,
    `Spart denne måned (USD):    ${month.customerSavingsUsd.toFixed(6)}`,
    `Charge denne måned (USD):   ${month.customerChargeUsd.toFixed(6)}`,
    `Energi (kWh):               ${env.energyKwh}`,
    `CO2 (kg):                   ${env.co2Kg}`,
    `Vann (L):                   ${env.waterLiters}`,
    `GPU-timer:                  ${env.gpuHours}`,
    `Datacenter (m²):            ${env.datacenterAreaM2}`,
  );
  return lines.join('\n');
}

/**
 * Fetches the profile, the month's history by day (at most 500 entries)
 * and the dashboard snapshot at once, and answers the dump; any failure
 * answers "Feil: " and its message instead. Never rejects.
 */
export async function runDashboardDump(): Promise<string> {
  try {
    const period = dashboardDumpPeriod();
    const [profile, history, snapshot] = await Promise.all([
      fetchProfile(),
      getBillingHistory(period.from, period.to, 500, 'day'),
      getDashboardSnapshot(),
    ]);
    return formatDashboardDump({ generatedAt: new Date().toISOString(), period, profile, history, snapshot });
  } catch (e) {
    return `Feil: ${failureText(e)}`;
  }
}

// @vitest-environment happy-dom
// The reports hub and the reports drawn from the dashboard snapshot (the
// climate and usage reports, the compliance export) as the user meets them,
// against the stand-in through the host harness: the figures of each
// period, a manual refresh, the spinner, and saving through the preset save
// dialog and the host's writers, with the audit row that follows.
process.env.TZ = 'Europe/Oslo';

import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { act, configure, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Leaf } from 'lucide-react';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { dispatchManualRefresh } from '../../hooks/manualRefresh';
import { getDb } from '../../lib/db';
import { Database } from '../../lib/host/sql';
import { useSettingsStore } from '../../store/settingsStore';
import { useAccountViewHost } from '../../test/accountViewHost';
import { pdfInfo, pdfText } from '../../test/pdfInspect';
import { signIn } from '../../test/rows';
import { renderAt } from '../../test/view';
import { auditRows, holdCommand } from '../../test/viewExports';
import { ComplianceView } from './ComplianceView';
import { KlimaReportView } from './KlimaReportView';
import { ReportCard } from './ReportCard';
import { ReportsHub } from './ReportsHub';
import { TotalReportView } from './TotalReportView';

// A save builds its file first (the first PDF loads the PDF writer) and the
// views load through the harness: on a loaded two-core machine that takes
// longer than Testing Library's one second.
configure({ asyncUtilTimeout: 10_000 });

const host = useAccountViewHost({ userName: 'Ada Lovelace', userEmail: 'ada@example.test' });
const HISTORY = 'GET account /api/usage/history';
let raw: Database;
let dir: string;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-report-views-'));
  await getDb();
  raw = await Database.load('sqlite:ovd.db');
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function entry(timestamp: string, charge: number, gross: number, sent: number, out: number) {
  return {
    timestamp,
    provider: 'orvaco',
    model: 'gpt-4o',
    tokens_input_sent: sent,
    tokens_output: out,
    tokens_input_saved: sent * 3,
    customer_charge_usd: charge,
    gross_savings_usd: gross,
    customer_savings_usd: gross * 0.6,
    orvaco_profit_usd: gross * 0.4,
  };
}

// "Today" is 30 November 2026: two requests this month, one in June.
const NOW = new Date('2026-11-30T12:00:00Z');
const ENTRIES = [
  entry('2026-11-30T07:05:00Z', 1, 3, 1000, 500),
  entry('2026-11-01T00:30:00Z', 2, 4, 200, 100),
  entry('2026-06-15T10:00:00Z', 10, 20, 100_000, 20_000),
];

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  await host.standin.seedUsage({ entries: ENTRIES });
  await raw.execute('DELETE FROM audit_log');
  await signIn(raw, 'alice');
});

/** Until the unawaited audit append has landed (or shown not to). */
async function auditedExports(count: number) {
  let rows = await auditRows(raw);
  await waitFor(async () => {
    rows = await auditRows(raw);
    expect(rows.length).toBeGreaterThanOrEqual(count);
  });
  return rows.map(({ user_id, category, action, details }) => [user_id, category, action, details]);
}

const periodSelect = () => screen.getByTestId('report-period');

describe('the reports hub', () => {
  it('leads to the five reports, in two columns, none of them marked as coming soon', async () => {
    const view = renderAt('/reports', <ReportsHub />);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Reports');
    expect(screen.getByText('Export of climate, usage and compliance data')).toBeInTheDocument();
    const cards = within(screen.getByRole('navigation', { name: 'Reports' })).getAllByRole('link');
    expect(cards.map((c) => [c.getAttribute('href'), c.textContent])).toEqual([
      ['/reports/klima', expect.stringMatching(/^Climate Report \(CSRD \/ ESRS E1\)Energy, CO₂ and water/)],
      ['/reports/total', expect.stringMatching(/^Usage Report/)],
      ['/reports/models', expect.stringMatching(/^Model Distribution/)],
      ['/reports/trelm', expect.stringMatching(/^TRELM Savings/)],
      ['/reports/compliance', 'Compliance Export (XBRL)Structured ESG data for direct CSRD reporting'],
    ]);
    expect(screen.getByRole('navigation').className).toMatch(/sm:grid-cols-2/);
    expect(screen.queryByText('Coming soon')).toBeNull();
    await userEvent.click(cards[4]!);
    expect(view.location()).toBe('/reports/compliance');
  });

  it('disables a card marked as coming soon and gives it the badge', () => {
    useSettingsStore.setState({ language: 'nb' });
    renderAt('/reports', <ReportCard {...{ icon: Leaf, title: 'Soon', description: 'Later', to: '/reports/x', comingSoon: true }} />);
    expect(screen.queryByRole('link')).toBeNull();
    expect(screen.getByTestId('hub-card')).toHaveAttribute('aria-disabled', 'true');
    expect(screen.getByTestId('hub-card')).toHaveTextContent('SoonKommer snartLater');
  });
});

describe('the climate report', () => {
  async function open() {
    renderAt('/reports/klima', <KlimaReportView />);
    return screen.findByTestId('klima-report', {}, { timeout: 10_000 });
  }

  it('shows the period’s tokens and requests in Norwegian grouping and the footprint of the last 365 days', async () => {
    await open();
    const summary = screen.getByTestId('klima-summary');
    expect(periodSelect()).toHaveValue('month');
    expect([...periodSelect().querySelectorAll('option')].map((o) => o.textContent)).toEqual([
      'This month',
      'Last 12 months',
      'All time (max 365 days)',
    ]);
    expect(within(summary).getByRole('group', { name: 'Tokens used' })).toHaveTextContent('1 800');
    expect(within(summary).getByRole('group', { name: 'Requests' })).toHaveTextContent('2');
    await userEvent.selectOptions(periodSelect(), 'year');
    expect(within(summary).getByRole('group', { name: 'Tokens used' })).toHaveTextContent('121 800');
    expect(within(summary).getByRole('group', { name: 'Requests' })).toHaveTextContent('3');
    const rows = within(screen.getByTestId('klima-breakdown')).getAllByRole('row');
    // 121,800 tokens by the default formulas.
    expect(rows.map((r) => r.textContent)).toEqual([
      'Energy saved0.12 kWh',
      'CO₂ avoided87.7 g',
      'Water saved561 mL',
      'GPU hours saved10.2 min',
      'Datacenter floor area761250 µm²',
    ]);
    expect(screen.getByText(/^The climate values are measured per request/)).toBeInTheDocument();
  });

  it('reloads the snapshot at a manual refresh', async () => {
    await open();
    const tokens = () => within(screen.getByTestId('klima-summary')).getByRole('group', { name: 'Tokens used' });
    expect(tokens()).toHaveTextContent('1 800');
    await host.standin.seedUsage({ entries: [...ENTRIES, entry('2026-11-29T09:00:00Z', 1, 1, 4000, 200)] });
    act(() => dispatchManualRefresh());
    await waitFor(() => expect(tokens()).toHaveTextContent('6 000'));
  });

  it('shows a spinner until the first snapshot is there, with no button', async () => {
    await host.standin.script(HISTORY, { hang: true, forever: true });
    renderAt('/reports/klima', <KlimaReportView />);
    await host.standin.waitForRequest(HISTORY);
    expect(screen.getByTestId('klima-loading')).toBeInTheDocument();
    expect(screen.queryByRole('button')).toBeNull();
    // The held answers are cut: the snapshot completes with empty periods.
    await host.standin.reset();
    await screen.findByTestId('klima-report', {}, { timeout: 10_000 });
    expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeEnabled();
  });

  it('saves the PDF of the chosen period where the dialog says, then one audit row', async () => {
    useSettingsStore.setState({ language: 'nb' });
    await open();
    await userEvent.selectOptions(periodSelect(), 'year');
    const path = join(dir, 'klima-year.pdf');
    host.dialogs.answer({ save: [path] });
    await userEvent.click(screen.getByRole('button', { name: 'Lag PDF' }));
    expect(await screen.findByTestId('saved-box')).toHaveTextContent(`Lagret i: ${path}`);
    expect(host.dialogs.calls()).toEqual([
      { cmd: 'plugin:dialog|save', args: { options: { defaultPath: 'klimarapport-2026-11-30.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } } },
    ]);
    expect(pdfInfo(path).Pages).toBe('1');
    expect(pdfText(path)).toMatch(/Ada Lovelace Periode: Siste 12 måneder SAMMENDRAG Tokens brukt 121 800 Forespørsler 3 /);
    expect(await auditedExports(1)).toEqual([['alice', 'export', 'export.pdf.klima', 'period=year']]);
  });

  it('shows "Generating…" and stays disabled while the save runs', async () => {
    await open();
    const held = holdCommand(host.harness, 'plugin:dialog|save');
    try {
      host.dialogs.answer({ save: [null] });
      await userEvent.click(screen.getByRole('button', { name: 'Generate PDF' }));
      await held.reached;
      const busy = screen.getByTestId('report-generate');
      expect(busy).toBeDisabled();
      expect(busy).toHaveTextContent('Generating…');
      held.release();
      await waitFor(() => expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeEnabled());
    } finally {
      held.restore();
    }
    // Cancelled: no saved box, no error, nothing written or audited.
    expect(screen.queryByTestId('saved-box')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(await auditRows(raw)).toEqual([]);
  });
});

describe('the usage report', () => {
  async function open() {
    renderAt('/reports/total', <TotalReportView />);
    return screen.findByTestId('total-report', {}, { timeout: 10_000 });
  }
  const card = (name: string) => within(screen.getByTestId('total-summary')).getByRole('group', { name });

  it.each([
    ['en', 'month', ['2', '1,800', '70.0 %', '$3.0000', '$4.2000', '$1.5000']],
    ['en', 'year', ['3', '121,800', '68.0 %', '$13.0000', '$16.2000', '$4.3333']],
    ['nb', 'total', ['3', '121\u00a0800', '68,0 %', '136.5000 kr', '170.1000 kr', '45.5000 kr']],
  ] as const)('in %s for %s shows the six figures of the period', async (language, period, figures) => {
    useSettingsStore.setState({ language, usdToNokRate: 10.5 });
    await open();
    await userEvent.selectOptions(periodSelect(), period);
    const labels =
      language === 'en'
        ? ['Total requests', 'Total tokens', 'Savings rate', 'Total spent', 'Total savings', 'Average cost per request']
        : ['Forespørsler totalt', 'Tokens totalt', 'Spareandel', 'Brukt totalt', 'Spart totalt', 'Snittkostnad per forespørsel'];
    expect(labels.map((l) => card(l).firstChild?.textContent)).toEqual(figures);
  });

  it('lists the last 30 days day by day whatever the period, and says so when there are none', async () => {
    await open();
    await userEvent.selectOptions(periodSelect(), 'year');
    const rows = within(screen.getByTestId('total-days')).getAllByRole('row');
    expect(rows.map((r) => r.textContent)).toEqual(['DateSpent', '2026-11-01$2.0000', '2026-11-30$1.0000']);

    await host.standin.seedUsage({ entries: [ENTRIES[2]!] });
    act(() => dispatchManualRefresh());
    expect(await screen.findByText('No usage in this period.')).toBeInTheDocument();
    expect(screen.queryByTestId('total-days')).toBeNull();
    expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeEnabled();
  });

  it('saves the month’s PDF; a folder that does not exist shows the host’s text and writes no audit row', async () => {
    await open();
    const missing = join(dir, 'no-such-folder', 'total.pdf');
    host.dialogs.answer({ save: [missing, join(dir, 'total.pdf')] });
    const button = screen.getByRole('button', { name: 'Generate PDF' });
    await userEvent.click(button);
    expect(await screen.findByRole('alert')).toHaveTextContent(new RegExp(`^Failed to write ${missing}: `));
    expect(existsSync(missing)).toBe(false);
    expect(await auditRows(raw)).toEqual([]);

    await waitFor(() => expect(button).toBeEnabled());
    await userEvent.click(button);
    expect(await screen.findByTestId('saved-box')).toHaveTextContent(`Saved to: ${join(dir, 'total.pdf')}`);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(pdfText(join(dir, 'total.pdf'))).toMatch(/Period: This month SUMMARY Total requests 2 Total tokens 1,800/);
    expect(host.dialogs.calls().map((c) => (c.args.options as { defaultPath: string }).defaultPath)).toEqual([
      'totalrapport-2026-11-30.pdf',
      'totalrapport-2026-11-30.pdf',
    ]);
    expect(await auditedExports(1)).toEqual([['alice', 'export', 'export.pdf.total', 'period=month']]);
  });
});

describe('the compliance export', () => {
  async function open() {
    renderAt('/reports/compliance', <ComplianceView />);
    return screen.findByTestId('compliance-view', {}, { timeout: 10_000 });
  }
  const facts = () => within(screen.getByTestId('compliance-facts')).getAllByRole('row').slice(1).map((r) => r.textContent);

  it('previews the seven facts of the last 12 months at first and follows the period', async () => {
    await open();
    expect(periodSelect()).toHaveValue('year');
    expect(facts()).toEqual([
      'esrs:EnergyConsumption0.121800kWh2025-11-30 / 2026-11-30',
      'esrs:GrossDirectGHGEmissionsCO2Equivalents0.087696kg2025-11-30 / 2026-11-30',
      'esrs:WaterWithdrawal0.561290L2025-11-30 / 2026-11-30',
      'esrs:ComputeGpuHours0.170520h2025-11-30 / 2026-11-30',
      'esrs:DatacenterFloorArea0.0000007612500m22025-11-30 / 2026-11-30',
      'esrs:TokensConsumed121800pure2025-11-30 / 2026-11-30',
      'esrs:AiRequests3pure2025-11-30 / 2026-11-30',
    ]);
    await userEvent.selectOptions(periodSelect(), 'month');
    // The month's tokens and requests; the same footprint.
    expect(facts().slice(4)).toEqual([
      'esrs:DatacenterFloorArea0.0000007612500m22026-11-01 / 2026-11-30',
      'esrs:TokensConsumed1800pure2026-11-01 / 2026-11-30',
      'esrs:AiRequests2pure2026-11-01 / 2026-11-30',
    ]);
    expect(screen.getByRole('heading', { name: 'Preview' })).toBeInTheDocument();
    expect(screen.getByText('Below is the raw XBRL output. The full file is downloaded via the button above.')).toBeInTheDocument();
  });

  it('saves the instance and the CSV of the period through the dialog, each with its audit row', async () => {
    await open();
    const xbrl = join(dir, 'compliance.xbrl');
    const csv = join(dir, 'compliance.csv');
    host.dialogs.answer({ save: [xbrl, csv] });
    await userEvent.click(screen.getByRole('button', { name: 'Generate XBRL XML' }));
    expect(await screen.findByTestId('saved-box')).toHaveTextContent(`Saved to: ${xbrl}`);
    const instance = readFileSync(xbrl, 'utf8');
    expect(instance).toContain('<xbrli:identifier scheme="https://orvaco.test/customers">Analytical Engines AS</xbrli:identifier>');
    expect(instance).toContain('<esrs:TokensConsumed contextRef="C_PERIOD" unitRef="U_pure" decimals="6">121800</esrs:TokensConsumed>');
    expect(instance.split('\n')).toHaveLength(31);

    await userEvent.selectOptions(periodSelect(), 'month');
    await userEvent.click(screen.getByRole('button', { name: 'Generate CSV' }));
    await waitFor(() => expect(screen.getByTestId('saved-box')).toHaveTextContent(`Saved to: ${csv}`));
    const lines = readFileSync(csv, 'utf8').split('\n');
    expect(lines).toHaveLength(8);
    expect(lines[6]).toBe('esrs:TokensConsumed,1800,pure,2026-11-01,2026-11-30,"Analytical Engines AS"');

    expect(host.dialogs.calls().map((c) => c.args.options)).toEqual([
      { defaultPath: 'compliance-esrs-e1-2026-11-30.xbrl', filters: [{ name: 'XBRL', extensions: ['xbrl', 'xml'] }] },
      { defaultPath: 'compliance-esrs-e1-2026-11-30.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] },
    ]);
    expect(await auditedExports(2)).toEqual([
      ['alice', 'export', 'export.xbrl.compliance', 'period=year'],
      ['alice', 'export', 'export.csv.compliance', 'period=month'],
    ]);
  });

  it('disables both buttons while a save runs, the XBRL one showing "Generating…"', async () => {
    await open();
    const held = holdCommand(host.harness, 'plugin:dialog|save');
    try {
      host.dialogs.answer({ save: [join(dir, 'missing', 'c.csv')] });
      await userEvent.click(screen.getByRole('button', { name: 'Generate CSV' }));
      await held.reached;
      expect(screen.getByTestId('compliance-xbrl')).toBeDisabled();
      expect(screen.getByTestId('compliance-xbrl')).toHaveTextContent('Generating…');
      expect(screen.getByTestId('compliance-csv')).toBeDisabled();
      held.release();
      expect(await screen.findByRole('alert')).toHaveTextContent(/^Failed to write /);
    } finally {
      held.restore();
    }
    expect(screen.getByRole('button', { name: 'Generate XBRL XML' })).toBeEnabled();
    expect(await auditRows(raw)).toEqual([]);
  });

  it('names the signed-in user when the account has no company', async () => {
    await host.standin.seedUsage({ plan: { plan_code: 'solo', plan_name: 'Solo', employee_count: 1 } });
    useSettingsStore.setState({ userName: '', userEmail: 'ada@example.test' });
    await open();
    const path = join(dir, 'no-company.csv');
    host.dialogs.answer({ save: [path] });
    await userEvent.click(screen.getByRole('button', { name: 'Generate CSV' }));
    await screen.findByTestId('saved-box');
    expect(readFileSync(path, 'utf8').split('\n')[1]).toMatch(/,"ada@example\.test"$/);
  });
});

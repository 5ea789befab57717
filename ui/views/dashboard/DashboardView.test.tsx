// @vitest-environment happy-dom
// The dashboard as the user meets it, against the stand-in through the host
// harness: the balance alert, the balance's second currency, the cost bars,
// the chart's days, the transactions in local time, a dead account server,
// and what a manual refresh reloads.
process.env.TZ = 'Europe/Oslo';

import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { dispatchManualRefresh } from '../../hooks/manualRefresh';
import { getCurrentBillingSettings, invalidateBillingSettings } from '../../lib/billingSettings';
import { useSettingsStore } from '../../store/settingsStore';
import { useAccountViewHost } from '../../test/accountViewHost';
import { renderAt } from '../../test/view';
import { DashboardView } from './DashboardView';

const host = useAccountViewHost();
const HISTORY = 'GET account /api/usage/history';

beforeEach(() => invalidateBillingSettings());

/** The account's critical balance level, as the billing settings give it. */
async function criticalLevel(usd: number) {
  await host.standin.script('GET account /api/me/billing-settings', { json: { balance_critical_threshold_usd: usd }, forever: true });
}

async function openDashboard() {
  const view = renderAt('/dashboard', <DashboardView />);
  // The first load asks the account server seven times through the host.
  await screen.findByTestId('dashboard-view', {}, { timeout: 10_000 });
  return view;
}

/** Until the billing settings have come and the view has drawn with them. */
async function billingSettingsArrived(criticalUsd: number | null) {
  await waitFor(() => expect(getCurrentBillingSettings().lowBalanceCriticalUsd).toBe(criticalUsd));
  await act(() => new Promise((r) => setTimeout(r, 20)));
}

describe('the balance alert', () => {
  it.each([
    ['credits, below the level', 'orva-credits', true, 0.5, 'warning', 'Critical low balance'],
    ['credits, empty', 'orva-credits', true, 0, 'danger', 'Balance empty — chat blocked'],
    ['credits, below 0', 'orva-credits', true, -2, 'danger', 'Balance empty — chat blocked'],
    ['credits, above the level', 'orva-credits', true, 1.5, null, null],
    ['an own key through the proxy', 'own-key', true, 0.5, 'warning', 'Critical low balance'],
    ['an own key without the proxy', 'own-key', false, 0, null, null],
  ] as const)('%s', async (_case, apiMode, useProxy, balance, tone, title) => {
    await criticalLevel(1);
    useSettingsStore.setState({ apiMode, useProxy, creditBalance: balance });
    await openDashboard();
    await billingSettingsArrived(1);
    if (tone === null) {
      expect(screen.queryByTestId('balance-alert')).toBeNull();
      return;
    }
    const alert = screen.getByTestId('balance-alert');
    expect(alert).toHaveAttribute('data-tone', tone);
    expect(alert).toHaveTextContent(title!);
    await userEvent.click(within(alert).getByRole('button', { name: 'Buy credits now' }));
    expect(useSettingsStore.getState()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'lowBalance' });
  });

  it('shows nothing while the level is unknown', async () => {
    await host.standin.script('GET account /api/me/billing-settings', { json: {}, forever: true });
    useSettingsStore.setState({ creditBalance: 0 });
    await openDashboard();
    await billingSettingsArrived(null);
    expect(screen.queryByTestId('balance-alert')).toBeNull();
  });
});

describe('the balance card', () => {
  it.each([
    ['NOK shows the dollars', { currency: 'nok', language: 'en', creditBalance: 2, usdToNokRate: 10.5 }, '21.0000 kr', '$2.0000 USD'],
    ['dollars in Norwegian show the kroner', { currency: 'usd', language: 'nb', creditBalance: 2, usdToNokRate: 10 }, '$2.0000', '20.0000 kr'],
    ['below 1, six decimals', { currency: 'usd', language: 'nb', creditBalance: 0.05, usdToNokRate: 10 }, '$0.050000', '0.500000 kr'],
    ['dollars in English show nothing more', { currency: 'usd', language: 'en', creditBalance: 2, usdToNokRate: 10 }, '$2.0000', null],
  ] as const)('%s', async (_case, settings, value, subLine) => {
    useSettingsStore.setState({ ...settings, firstPurchaseAt: '2026-01-02T00:00:00Z' });
    await openDashboard();
    const card = screen.getByTestId('summary-balance');
    expect(card).toHaveTextContent(value);
    if (subLine) expect(card).toHaveTextContent(subLine);
    else expect(card.querySelectorAll('p')).toHaveLength(1);
  });

  it('says the balance is still the free bonus until the first purchase', async () => {
    useSettingsStore.setState({ creditBalance: 5, firstPurchaseAt: null });
    await openDashboard();
    expect(screen.getByTestId('summary-balance')).toHaveTextContent('Balance is still a free bonus');
    useSettingsStore.setState({ creditBalance: 0 });
    await waitFor(() => expect(screen.getByTestId('summary-balance')).not.toHaveTextContent('free bonus'));
  });
});

function entry(timestamp: string, charge: number, gross: number, sent: number, out: number, saved: number) {
  return {
    timestamp,
    provider: 'openai',
    model: 'gpt-4o',
    tokens_input_sent: sent,
    tokens_output: out,
    tokens_input_saved: saved,
    customer_charge_usd: charge,
    gross_savings_usd: gross,
    customer_savings_usd: gross * 0.6,
    orvaco_profit_usd: gross * 0.4,
  };
}

describe('with a month of usage', () => {
  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-11-30T12:00:00Z'));
    await host.standin.seedUsage({
      entries: [entry('2026-11-30T07:05:00Z', 1, 3, 1000, 500, 4000), entry('2026-11-01T00:30:00Z', 2, 4, 200, 100, 0)],
    });
  });

  it('draws the identity, the cost bars, the chart days and the transactions in local time', async () => {
    // The proxy key counts beside the provider keys on the server (none here).
    useSettingsStore.setState({ currency: 'usd', language: 'en', orvaApiKey: 'orva_sk_standin_0001' });
    await openDashboard();
    expect(screen.getByTestId('dashboard-identity')).toHaveTextContent('Ada Lovelace — Analytical Engines AS · team · 3 employees');
    expect(within(screen.getByTestId('summary-keys')).getByText('1')).toBeInTheDocument();
    expect(screen.getByTestId('summary-savings')).toHaveTextContent('70%');

    const without = screen.getByRole('meter', { name: 'Without OrvaCo' });
    const withOrva = screen.getByRole('meter', { name: 'With OrvaCo' });
    expect(without.style.width).toBe('100%');
    expect(withOrva.style.width).toBe('30%');
    const cost = screen.getByTestId('cost-section');
    expect(cost).toHaveTextContent('$10.0000/mo');
    expect(cost).toHaveTextContent('$3.0000/mo');
    expect(cost).toHaveTextContent('-70%');

    const chart = screen.getByTestId('usage-chart');
    await waitFor(() => expect(chart.querySelectorAll('.recharts-bar-rectangle')).toHaveLength(2));
    const ticks = [...chart.querySelectorAll('.recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value')].map((t) => t.textContent);
    expect(ticks).toEqual(['11-01', '11-30']);

    const rows = within(screen.getByTestId('transactions-section')).getAllByRole('row').slice(1);
    expect(rows.map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent))).toEqual([
      ['30.11 08:05', 'ovd', 'gpt-4o', '1,5K', '80%', '$1.0000'],
      ['01.11 01:30', 'ovd', 'gpt-4o', '300', '0%', '$2.0000'],
    ]);
    expect(screen.getByRole('group', { name: 'Energy saved' })).toHaveTextContent('1.80Wh');
    expect(screen.getByTestId('savings-section')).toHaveTextContent('1,8K');
  });

  it('reloads only the snapshot at a manual refresh', async () => {
    await openDashboard();
    const tenEntries = (await host.standin.requests(HISTORY)).filter((r) => r.query.includes('limit=10&'));
    expect(tenEntries).toHaveLength(1);
    await host.standin.seedUsage({ entries: [entry('2026-11-30T09:00:00Z', 0.5, 9.5, 10, 10, 10)] });
    dispatchManualRefresh();
    await waitFor(() => expect(screen.getByTestId('summary-savings')).toHaveTextContent('95%'), { timeout: 10_000 });
    const after = await host.standin.requests(HISTORY);
    expect(after.filter((r) => r.query.includes('limit=10&'))).toHaveLength(1);
    expect(after.filter((r) => r.query.startsWith('period=month'))).toHaveLength(2);
    // The table still shows the two requests of the first load.
    expect(within(screen.getByTestId('transactions-section')).getAllByRole('row')).toHaveLength(3);
  });
});

describe('the first load', () => {
  it('keeps the spinner until the transactions have come too, even when the snapshot comes first', async () => {
    // The transactions' own request (the first ten of the month) answers late and fails.
    await host.standin.script(HISTORY, { when: { query: { limit: '10' } }, delay_ms: 1500, status: 500 });
    renderAt('/dashboard', <DashboardView />);
    await waitFor(async () => expect((await host.standin.requests(HISTORY)).length).toBeGreaterThanOrEqual(2), { timeout: 10_000 });
    // The snapshot's parts answer at once; its view must not claim there are no transactions meanwhile.
    await act(() => new Promise((r) => setTimeout(r, 700)));
    expect(screen.getByTestId('dashboard-loading')).toBeInTheDocument();
    expect(screen.queryByText(/No transactions yet/)).toBeNull();
    await screen.findByTestId('dashboard-view', {}, { timeout: 10_000 });
    expect(screen.getByTestId('transactions-section')).toHaveTextContent('Could not fetch the transactions');
  });
});

describe('a dead account server', () => {
  it('still draws a complete dashboard of zeros and defaults', async () => {
    const paths = ['/api/usage/history', '/api/me/plan', '/api/me/employees', '/api/me/api-keys-summary', '/api/me/provider-keys'];
    for (const path of [...paths, '/api/me/billing-settings', '/api/billing/settings']) {
      await host.standin.script(`GET account ${path}`, { drop: true, forever: true });
    }
    await host.standin.script('GET account /api/green-ai/formulas', { status: 503, forever: true });
    useSettingsStore.setState({ userName: '', language: 'nb', currency: 'usd' });
    await openDashboard();
    expect(screen.getByTestId('dashboard-identity')).toHaveTextContent(/^free-plan · 1 ansatt$/);
    expect(screen.getByTestId('summary-keys')).toHaveTextContent('—');
    expect(screen.getByTestId('summary-keys')).toHaveTextContent('Endepunktet er ikke tatt i bruk ennå');
    expect(screen.getByTestId('summary-savings')).toHaveTextContent('0%');
    expect(screen.getByTestId('usage-section')).toHaveTextContent('Ingen bruk registrert ennå');
    expect(screen.getByRole('meter', { name: 'Uten OrvaCo' }).style.width).toBe('2%');
    expect(screen.getByRole('meter', { name: 'Med OrvaCo' }).style.width).toBe('2%');
    for (const label of ['Energi spart', 'CO₂ unngått', 'Vann spart', 'GPU-timer spart', 'Gulvareal i datasenter']) {
      expect(screen.getByRole('group', { name: label })).toHaveTextContent(/^0/);
    }
    expect(screen.getByTestId('transactions-section')).toHaveTextContent('Kunne ikke hente transaksjonene');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

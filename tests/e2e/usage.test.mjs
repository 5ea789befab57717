// The usage views in the real program, signed in against the stand-in with
// a seeded month and a half of usage: the dashboard (its figures, a manual
// refresh, a low balance, a dead account server), token analytics (the
// history's totals, a period switch, the integrity notice, a failed load)
// and green AI. Screenshots of each view and state, in both languages and
// both themes, go to build/test/artefacts/screens/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { click } from './lib/frame.mjs';
import { screens } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { go, seededEntries, signInProgram, textOf as text } from './lib/usageSession.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const HISTORY = 'GET account /api/usage/history';
const DAY_MS = 86_400_000;

/** The balance the page holds, as the title bar shows it (the profile sets it at start-up). */
async function pageBalance(session) {
  return Number((await text(session, '[data-testid="balance-pill"] [data-tone]')).replace(/[^0-9.-]/g, ''));
}

/** Until the dashboard's last section holds its table or its note. */
const dashboardLoaded = (session) =>
  waitFor(() => session.execute('return !!document.querySelector(\'[data-testid="transactions-section"] table, [data-testid="transactions-section"] p\')'), {
    what: 'the dashboard',
    timeout: 15000,
  });

describe('the usage views, signed in', () => {
  let standin;
  let driver;
  let session;

  before(async () => {
    standin = await Standin.start();
    await standin.seedUsage({ entries: seededEntries() });
    await standin.seed({ provider_keys: [{ provider: 'openai', key: 'sk-openai-e2e-0001' }] });
    driver = await Driver.start({ env: standin.env() });
    session = await driver.newSession();
    await signInProgram(session, standin);
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
    await standin?.stop();
  });

  it('opens the dashboard with the account’s plan, balance, keys, savings and latest requests', async () => {
    await go(session, '/dashboard', 'dashboard-view');
    await dashboardLoaded(session);
    assert.match(await text(session, '[data-testid="dashboard-identity"]'), /— Analytical Engines AS · team · 3 employees$/);
    const pill = await text(session, '[data-testid="balance-pill"] [data-tone]');
    assert.match(await text(session, '[data-testid="summary-balance"]'), new RegExp(`^Balance${pill.replace('$', '\\$')}`));
    // One provider key on the server and the proxy key of the sign-in.
    assert.match(await text(session, '[data-testid="summary-keys"]'), /^API keys2$/);
    const rows = await session.execute('return document.querySelectorAll(\'[data-testid="transactions-section"] tbody tr\').length');
    assert.equal(rows, 10);
    // The chart is drawn a frame after the rest of the view.
    const bars = await waitFor(
      async () => (await session.execute('return document.querySelectorAll(\'[data-testid="usage-chart"] .recharts-bar-rectangle\').length')) || null,
      { what: 'the daily bars' },
    );
    assert.ok(bars >= 28 && bars <= 31, `${bars} daily bars`);
    // Without a critical level from the billing settings there is no alert.
    assert.equal(await session.execute('return !!document.querySelector(\'[data-testid="balance-alert"]\')'), false);
    await screens(session, 'dashboard');
    await session.execute('document.querySelector(\'[data-testid="transactions-section"]\').scrollIntoView()');
    await screens(session, 'dashboard-lower');
    await session.execute('document.querySelector(\'[data-testid="dashboard-view"]\').scrollTop = 0');
  });

  it('reloads the snapshot, not the transactions, at a manual refresh', async () => {
    await standin.clearRequests();
    const before = await text(session, '[data-testid="summary-savings"]');
    await standin.seedUsage({ entries: seededEntries().map((e) => ({ ...e, customer_charge_usd: e.customer_charge_usd / 2 })) });
    await session.execute('window.dispatchEvent(new Event("ovd:manual-refresh"))');
    // Half the charges for the same savings: a higher savings percentage.
    await waitFor(async () => (await text(session, '[data-testid="summary-savings"]')) !== before, { what: 'the refreshed savings' });
    const histories = await standin.requests(HISTORY);
    assert.equal(histories.length, 4);
    assert.equal(histories.filter((r) => r.query.includes('limit=10&')).length, 0);
  });

  it('alerts below the critical balance, warning above 0 and in danger at 0 or less', async () => {
    await standin.script('GET account /api/me/billing-settings', { json: { balance_critical_threshold_usd: 1 }, forever: true });
    // The billing settings are read when a view opens.
    await go(session, '/green-ai', 'green-ai-view');
    await go(session, '/dashboard', 'dashboard-view');
    await dashboardLoaded(session);
    for (const [balance, tone, name] of [
      [0.4, 'warning', 'dashboard-balance-alert'],
      [-2, 'danger', 'dashboard-balance-empty'],
    ]) {
      await standin.seed({ balance });
      // The title bar's refresh reads the profile's balance.
      await click(session, '[data-testid="balance-refresh"]');
      await waitFor(async () => (await pageBalance(session)) === balance, { what: `a balance of ${balance}` });
      await session.waitForTestId('balance-alert', 15000);
      assert.equal(await session.execute('return document.querySelector(\'[data-testid="balance-alert"]\').dataset.tone'), tone);
      await screens(session, name);
    }
    await standin.seed({ balance: 25 });
    await click(session, '[data-testid="balance-refresh"]');
    await waitFor(async () => (await pageBalance(session)) === 25, { what: 'the balance back' });
    await standin.clearScripts();
  });

  it('draws a complete dashboard of zeros when the account server is down', async () => {
    const paths = ['/api/usage/history', '/api/me/plan', '/api/me/employees', '/api/me/api-keys-summary', '/api/me/provider-keys'];
    for (const path of paths) await standin.script(`GET account ${path}`, { drop: true, forever: true });
    await go(session, '/green-ai', 'green-ai-view');
    await go(session, '/dashboard', 'dashboard-view');
    await dashboardLoaded(session);
    assert.match(await text(session, '[data-testid="dashboard-identity"]'), /· free-plan · 1 employee$/);
    assert.match(await text(session, '[data-testid="summary-keys"]'), /—Endpoint not deployed yet/);
    assert.match(await text(session, '[data-testid="transactions-section"]'), /Could not fetch the transactions/);
    await screens(session, 'dashboard-offline');
    await standin.clearScripts();
  });

  it('shows the history’s totals on the analytics page, and the welcome before the first message', async () => {
    await standin.clearRequests();
    await go(session, '/analytics', 'analytics-view');
    await session.waitForTestId('analytics-synced', 15000);
    // Without memory points the welcome stands in for the chart: a send button, or first the fix of an empty balance.
    const welcome = (await pageBalance(session)) > 0 ? /Click here to send your first message/ : /Your balance is empty.*Buy credits/;
    assert.match(await text(session, '[data-testid="scaling-proof"]'), welcome);
    const spent = await session.execute('return document.querySelector(\'[aria-label="Total Spent"] p\').textContent');
    assert.match(spent, /^\$0\.\d{6}$|^\$\d+\.\d{4}$/);
    await screens(session, 'analytics');
    await click(session, '[data-testid="period-7d"]');
    // The synced mark of the first load is still up until the week's answer
    // replaces it, so wait for the week's request itself.
    const [all, week] = await waitFor(
      async () => {
        const requests = await standin.requests(HISTORY);
        return requests.length >= 2 && requests;
      },
      { timeout: 15000, what: "the week's history request" },
    );
    await session.waitForTestId('analytics-synced', 15000);
    const from = (r) => new URLSearchParams(r.query).get('from');
    assert.equal(Date.parse(from(all)) < Date.parse(from(week)), true);
    assert.equal(from(week), new Date(Date.now() - 7 * DAY_MS).toISOString().slice(0, 10));
  });

  it('shows the integrity notice and, when the history fails, the local estimate', async () => {
    await standin.script(HISTORY, {
      json: {
        entries: [{ timestamp: new Date().toISOString(), customer_charge_usd: 0.02 }],
        summary: { total_spent_usd: 0.02, total_savings_usd: 0.05, total_customer_savings_usd: 0.03, total_orvaco_profit_usd: 0.01, _integrity: { sum_ok: false, tokens_ok: false, sum_drift_usd: 0.01 } },
      },
    });
    await click(session, '[data-testid="period-30d"]');
    await session.waitForTestId('integrity-box', 15000);
    await screens(session, 'analytics-integrity');
    await standin.script(HISTORY, { status: 500 });
    await click(session, '[data-testid="period-all"]');
    await session.waitForTestId('analytics-fetch-error', 15000);
    await screens(session, 'analytics-offline');
  });

  it('counts up the green AI figures and follows the simulator', async () => {
    await standin.clearRequests();
    await go(session, '/green-ai', 'green-ai-view');
    // The figures count up for 1.2 s once the history and the formulas have come.
    const hero = /TRELM avoids 9,565\.9 kg CO₂/;
    await waitFor(async () => hero.test(await text(session, '[data-testid="green-ai-hero"]')), { what: 'the hero counted up' });
    await waitFor(() => session.execute('return document.querySelectorAll(\'[data-testid="green-ai-servers"] li[data-spared="true"]\').length === 3'), {
      what: 'three servers spared',
    });
    await screens(session, 'green-ai');
    await session.execute('document.querySelector(\'[data-testid="green-ai-impact"]\').scrollIntoView()');
    await screens(session, 'green-ai-lower');
    await session.execute(
      `const input = document.querySelector('input[type="range"]');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '1000000');
       input.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    await waitFor(() => session.execute('return document.querySelectorAll(\'[data-testid="green-ai-servers"] li[data-spared="true"]\').length === 16'), {
      what: 'every server spared',
    });
    await click(session, '[data-testid="green-ai-methodology"] button');
    await session.execute('document.querySelector(\'[data-testid="green-ai-methodology"]\').scrollIntoView()');
    await screens(session, 'green-ai-methodology');
    // The formulas of the dashboard's first load are still fresh: no request.
    assert.equal((await standin.requests('GET account /api/green-ai/formulas')).length, 0);
  });
});

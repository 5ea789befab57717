// @vitest-environment happy-dom
// The credit-balance page as the user meets it, on the harness and the
// stand-in: the balance against the levels (colour, bar, icon, text, alert,
// bonus note), its buttons, the usage summary with history and with local
// figures, the refresh, the reload by sync frequency, and the refund
// dialog's steps, failures and closing.
import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type Answer } from '../../../tests/e2e/lib/standin.mjs';
import { saveConversation, saveMessage, saveSetting } from '../../lib/persistence';
import { useChatStore } from '../../store/chatStore';
import { useSettingsStore } from '../../store/settingsStore';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { CreditBalanceView } from './CreditBalanceView';

const views = useCatalogueViews({ currency: 'usd', firstPurchaseAt: null });
const HISTORY = 'GET account /api/usage/history';
const PROFILE = 'GET account /api/me';
const REFUND = 'POST account /api/refund/request';

beforeEach(async () => {
  useChatStore.setState({ conversations: [] });
  // The account server serves its billing settings (unseeded, the stand-in answers 404).
  await views.standin.seed({ billing_settings: {} });
});

/** The account's balance and bonus as the profile gives them, and the low-balance levels. */
async function account(balance: number, levels: Record<string, number> = {}, bonus = 0, profile: Record<string, unknown> = {}) {
  await views.standin.seed({ profile: { credits: { bonusRemainingUsd: bonus }, ...profile }, balance, billing_settings: levels });
}

/** Opens the page and waits until the profile's balance is shown. */
async function openPage(balanceText?: string) {
  const view = renderAt('/credit-balance', <CreditBalanceView />);
  await screen.findByTestId('credit-balance-view');
  if (balanceText) await waitFor(() => expect(screen.getByTestId('balance-value')).toHaveTextContent(balanceText));
  await waitFor(() => expect(screen.queryByTestId('usage-status')).not.toHaveTextContent('Loading usage…'));
  return view;
}

describe('the balance card', () => {
  it.each([
    ['no levels, empty: success colour, no alert', 0, {}, '$0.000000', 'normal', 'Balance is empty', 'check', null, 0],
    ['no levels, some', 5, {}, '$5.0000', 'normal', 'Balance OK', 'check', null, 50],
    ['under the critical level', 0.5, { balance_critical_threshold_usd: 1 }, '$0.500000', 'critical', 'Critical balance — top up soon', 'warning', 'warning', 5],
    ['empty with a critical level', 0, { balance_critical_threshold_usd: 1 }, '$0.000000', 'critical', 'Balance is empty', 'warning', 'danger', 0],
    ['below 0', -2, {}, '$-2.0000', 'critical', 'Balance is empty', 'warning', 'danger', 0],
    ['low', 3, { balance_critical_threshold_usd: 1, balance_warn_threshold_usd: 5 }, '$3.0000', 'low', 'Low balance', 'warning', null, 30],
    ['fifty', 50, {}, '$50.0000', 'normal', 'Balance OK', 'check', null, 50],
    ['five hundred', 500, {}, '$500.0000', 'normal', 'Balance OK', 'check', null, 50],
    ['fifteen hundred', 1500, {}, '$1500.0000', 'normal', 'Balance OK', 'check', null, 100],
  ] as const)('%s', async (_, balance, levels, text, level, levelText, icon, alertTone, fill) => {
    const warn = vi.spyOn(console, 'warn');
    await account(balance, levels);
    await openPage(text);
    await waitFor(() => expect(screen.getByTestId('balance-value')).toHaveAttribute('data-level', level));
    expect(screen.getByTestId('balance-level')).toHaveTextContent(levelText);
    expect(screen.getByTestId('balance-level').querySelector('[data-icon]')).toHaveAttribute('data-icon', icon);
    expect(screen.getByTestId('balance-bar').style.width).toBe(`${String(fill)}%`);
    const alert = screen.queryByTestId('balance-alert');
    if (alertTone === null) expect(alert).toBeNull();
    else expect(alert).toHaveAttribute('data-tone', alertTone);
    const negative = warn.mock.calls.filter((c) => String(c[0]).startsWith('[CreditBalanceView]'));
    expect(negative.length > 0).toBe(balance < 0);
  });

  it('buys through the dialog from both buttons, and opens the account dashboard', async () => {
    const user = userEvent.setup();
    await account(0.5, { balance_critical_threshold_usd: 1 });
    await openPage('$0.500000');
    await waitFor(() => expect(screen.getByTestId('balance-alert')).toBeInTheDocument());
    await user.click(within(screen.getByTestId('balance-alert')).getByRole('button', { name: 'Buy credits now' }));
    expect(useSettingsStore.getState()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'userInitiated' });
    act(() => useSettingsStore.getState().setShowBuyCreditsModal(false));
    await user.click(screen.getByRole('button', { name: 'Buy credits' }));
    expect(useSettingsStore.getState()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'userInitiated' });
    await user.click(screen.getByRole('button', { name: /Open dashboard at/ }));
    await waitFor(() => expect(views.opened()).toHaveLength(1), { timeout: 5000 });
    expect(new URL(views.opened()[0]!).searchParams.get('ReturnUrl')).toBe('/Customer/Dashboard');
  });

  it('tells a user who never bought that the bonus stays, until a first purchase', async () => {
    const user = userEvent.setup();
    await account(2.5);
    await openPage('$2.5000');
    expect(screen.getByTestId('bonus-note')).toHaveTextContent('Your free signup bonus ($2.5000) stays');
    expect(screen.getByTestId('honest-split-compact')).toBeInTheDocument();
    await account(2.5, {}, 0, { firstPurchaseAt: '2026-01-02T00:00:00Z' });
    await user.click(screen.getByTestId('refresh-balance'));
    await waitFor(() => expect(screen.queryByTestId('bonus-note')).toBeNull());
    expect(useSettingsStore.getState().firstPurchaseAt).toBe('2026-01-02T00:00:00Z');
  });
});

function entry(timestamp: string, charge: number, sent: number, out: number) {
  return { timestamp, provider: 'openai', model: 'gpt-4o', tokens_input_sent: sent, tokens_output: out, customer_charge_usd: charge };
}

/** Three local conversations whose answers used 1,234 tokens in all. */
async function localRecord() {
  await saveSetting('USER_ID', 'standin-user-1');
  const conversations = ['c1', 'c2', 'c3'].map((id) => ({ id, title: id, createdAt: '2026-05-01T10:00:00Z', updatedAt: '2026-05-01T10:00:00Z' }));
  for (const c of conversations) await saveConversation(c);
  await saveMessage({ id: 'm1', convId: 'c1', role: 'assistant', content: 'a', ts: '2026-05-01T10:00:01Z', compressedTokens: 1000 });
  await saveMessage({ id: 'm2', convId: 'c2', role: 'assistant', content: 'b', ts: '2026-05-01T10:00:02Z', compressedTokens: 234 });
  useChatStore.setState({ conversations });
}

describe('the usage summary', () => {
  it('shows the history’s figures from the whole history, with the sync time', async () => {
    const now = Date.now();
    await views.standin.seedUsage({
      entries: [entry(new Date(now - 60_000).toISOString(), 0.75, 1000, 500), entry('2021-06-01T10:00:00Z', 0.25, 2000, 0)],
    });
    await openPage();
    await waitFor(() => expect(screen.getByTestId('usage-total-spent')).toHaveTextContent('$1.0000'));
    expect(screen.getByTestId('usage-tokens')).toHaveTextContent('3,500');
    expect(screen.getByTestId('usage-average')).toHaveTextContent('$0.500000');
    expect(screen.getByTestId('usage-status')).toHaveTextContent(/^Last synced: \d/);
    const [request] = await views.standin.requests(HISTORY);
    const query = new URLSearchParams(request!.query);
    expect([query.get('from'), query.get('limit'), query.get('period')]).toEqual(['2020-01-01', '1000', 'day']);
    expect(query.get('to')! >= new Date(now).toISOString().slice(0, 10)).toBe(true);
    expect(screen.queryByTestId('usage-error')).toBeNull();
  });

  it('without history shows the local figures, "—" for money, and says why', async () => {
    await localRecord();
    await views.standin.script(HISTORY, { status: 500, forever: true });
    await openPage();
    await waitFor(() => expect(screen.getByTestId('usage-status')).toHaveTextContent('Local data'));
    expect(screen.getByTestId('usage-error')).toHaveTextContent('Could not load the usage history from');
    expect(screen.getByTestId('usage-total-spent')).toHaveTextContent('—');
    expect(screen.getByTestId('usage-average')).toHaveTextContent('—');
    await waitFor(() => expect(screen.getByTestId('usage-tokens')).toHaveTextContent('1,234'));
    // The balance card does not wait for the history: the profile's balance comes all the same.
    await waitFor(() => expect(screen.getByTestId('balance-value')).toHaveTextContent('$25.0000'));
  });

  it.each<[string, Answer | null]>([
    ['an empty history', null],
    ['no history and no conversations', { drop: true }],
  ])('with %s has nothing to summarise', async (_, answer) => {
    if (answer) await views.standin.script(HISTORY, answer);
    await openPage();
    await waitFor(() => expect(screen.getByTestId('usage-empty')).toHaveTextContent('No usage data available yet.'));
    expect(screen.queryByTestId('usage-total-spent')).toBeNull();
  });

  it('says it is loading until the history comes', async () => {
    await views.standin.script(HISTORY, { delay_ms: 500, pass: true });
    renderAt('/credit-balance', <CreditBalanceView />);
    expect(await screen.findByTestId('usage-status')).toHaveTextContent('Loading usage…');
    await waitFor(() => expect(screen.getByTestId('usage-status')).toHaveTextContent('Last synced'));
  });

  it('reloads the history at each window focus with the live frequency, not with manual', async () => {
    useSettingsStore.setState({ syncFrequency: 'live' });
    const first = await openPage();
    await waitFor(async () => expect(await views.standin.requests(HISTORY)).toHaveLength(1));
    act(() => void window.dispatchEvent(new Event('focus')));
    await waitFor(async () => expect(await views.standin.requests(HISTORY)).toHaveLength(2));
    first.unmount();

    useSettingsStore.setState({ syncFrequency: 'manual' });
    await views.standin.clearRequests();
    await openPage();
    act(() => void window.dispatchEvent(new Event('focus')));
    // The profile's answer comes after the history's: by then a focus run would have asked.
    await waitFor(async () => expect(await views.standin.requests(PROFILE)).toHaveLength(1));
    await waitFor(() => expect(screen.getByTestId('balance-value')).toHaveTextContent('$25.0000'));
    expect(await views.standin.requests(HISTORY)).toHaveLength(1);
  });
});

describe('the refresh', () => {
  it('takes the profile’s balance and reloads the history together', async () => {
    const user = userEvent.setup();
    await openPage('$25.0000');
    await views.standin.clearRequests();
    await account(12.5);
    await user.click(screen.getByRole('button', { name: 'Refresh balance' }));
    await waitFor(() => expect(screen.getByTestId('balance-value')).toHaveTextContent('$12.5000'));
    expect((await views.standin.requests()).map((r) => r.endpoint).sort()).toEqual([PROFILE, HISTORY].sort());
    expect(screen.queryByTestId('profile-error')).toBeNull();
  });

  it.each<[string, Answer]>([
    ['a refused profile', { status: 500 }],
    ['no answer', { drop: true }],
  ])('after %s keeps the last balance and says so', async (_, answer) => {
    const user = userEvent.setup();
    await openPage('$25.0000');
    await views.standin.script(PROFILE, answer);
    await user.click(screen.getByRole('button', { name: 'Refresh balance' }));
    expect(await screen.findByTestId('profile-error')).toHaveTextContent('Could not refresh the balance from');
    expect(screen.getByTestId('balance-value')).toHaveTextContent('$25.0000');
    expect(screen.getByRole('button', { name: 'Refresh balance' })).toBeEnabled();
  });
});

describe('the refund', () => {
  const dialog = () => screen.getByTestId('refund-dialog');

  it.each([
    ['a bonus as large as the balance', 3, 3, null],
    ['a smaller bonus', 3, 1, '$2.0000'],
    ['under a dollar refundable', 1.5, 1, '$0.500000'],
  ] as const)('with %s offers %s', async (_, balance, bonus, offered) => {
    const user = userEvent.setup();
    await account(balance, {}, bonus);
    await openPage();
    await waitFor(() => expect(useSettingsStore.getState().bonusRemainingUsd).toBe(bonus));
    if (offered === null) {
      expect(screen.queryByTestId('refund-button')).toBeNull();
      return;
    }
    await user.click(screen.getByRole('button', { name: 'Request refund' }));
    expect(within(dialog()).getByRole('heading', { name: 'Refund unused balance?' })).toBeInTheDocument();
    expect(screen.getByTestId('refund-confirm-body')).toHaveTextContent(`This refunds ${offered} via Stripe`);
  });

  it('confirm → processing → success: the balance from the profile, and the amount refunded', async () => {
    const user = userEvent.setup();
    await account(25, {}, 5);
    await openPage('$25.0000');
    await views.standin.script(REFUND, { delay_ms: 400, pass: true });
    await user.click(screen.getByRole('button', { name: 'Request refund' }));
    await user.click(within(dialog()).getByRole('button', { name: 'Confirm refund' }));
    expect(dialog()).toHaveAttribute('data-step', 'processing');
    expect(dialog()).toHaveTextContent('Processing refund…');
    // Neither Escape nor a click outside closes it while the request runs.
    await user.keyboard('{Escape}');
    await user.click(screen.getByTestId('refund-backdrop'));
    expect(dialog()).toHaveAttribute('data-step', 'processing');
    await waitFor(() => expect(dialog()).toHaveAttribute('data-step', 'success'));
    expect(screen.getByTestId('refund-result')).toHaveTextContent('Refund initiated. You will receive it in 5–10 business days.');
    expect(screen.getByTestId('refund-amount')).toHaveTextContent('$20.0000');
    expect((await views.standin.requests(REFUND))[0]!.json).toEqual({});
    expect(useSettingsStore.getState().creditBalance).toBe(5);
    await user.click(within(dialog()).getAllByRole('button', { name: 'Close' }).at(-1)!);
    expect(screen.queryByTestId('refund-dialog')).toBeNull();
  });

  it('after a success without a profile sets the old balance less the refund, never below 0', async () => {
    const user = userEvent.setup();
    await account(25, {}, 5);
    await openPage('$25.0000');
    await views.standin.script(REFUND, { json: { amount_usd: 30, refund_id: 'r-1' } });
    await views.standin.script(PROFILE, { status: 500 });
    await user.click(screen.getByRole('button', { name: 'Request refund' }));
    await user.click(within(dialog()).getByRole('button', { name: 'Confirm refund' }));
    await waitFor(() => expect(dialog()).toHaveAttribute('data-step', 'success'));
    expect(useSettingsStore.getState().creditBalance).toBe(0);
    expect(screen.getByTestId('refund-amount')).toHaveTextContent('$30.0000');
  });

  it.each<[string, Answer, string]>([
    ['410', { status: 410 }, '14-day refund window has passed.'],
    ['409', { status: 409 }, 'Your balance includes usage that cannot be refunded.'],
    ['404', { status: 404 }, 'Could not process refund. Contact support.'],
    ['500', { status: 500 }, 'HTTP 500'],
  ])('answered %s shows its title and changes nothing', async (_, answer, title) => {
    const user = userEvent.setup();
    await account(25, {}, 5);
    await openPage('$25.0000');
    await views.standin.script(REFUND, answer);
    await user.click(screen.getByRole('button', { name: 'Request refund' }));
    await user.click(within(dialog()).getByRole('button', { name: 'Confirm refund' }));
    await waitFor(() => expect(dialog()).toHaveAttribute('data-step', 'error'));
    expect(screen.getByTestId('refund-result')).toHaveTextContent(title);
    expect(useSettingsStore.getState().creditBalance).toBe(25);
    expect((await views.standin.state()).profile.credits).toMatchObject({ balance: 25 });
    expect(await views.standin.requests(PROFILE)).toHaveLength(1);
  });

  it('closes on Cancel, Escape and a click outside, and forgets an error when closed', async () => {
    const user = userEvent.setup();
    await account(25, {}, 5);
    await openPage('$25.0000');
    const open = () => user.click(screen.getByRole('button', { name: 'Request refund' }));
    await open();
    await user.click(within(dialog()).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByTestId('refund-dialog')).toBeNull();
    await open();
    await user.keyboard('{Escape}');
    expect(screen.queryByTestId('refund-dialog')).toBeNull();
    await open();
    await user.click(within(dialog()).getByRole('heading'));
    expect(dialog()).toBeInTheDocument();
    await user.click(screen.getByTestId('refund-backdrop'));
    expect(screen.queryByTestId('refund-dialog')).toBeNull();

    await views.standin.script(REFUND, { status: 410 });
    await open();
    await user.click(within(dialog()).getByRole('button', { name: 'Confirm refund' }));
    await waitFor(() => expect(dialog()).toHaveAttribute('data-step', 'error'));
    await user.keyboard('{Escape}');
    await open();
    expect(dialog()).toHaveAttribute('data-step', 'confirm');
    expect(dialog()).not.toHaveTextContent('14-day');
  });

  it('shows a failure in the language chosen afterwards', async () => {
    const user = userEvent.setup();
    await account(25, {}, 5);
    await openPage('$25.0000');
    await views.standin.script(REFUND, { status: 410 });
    await user.click(screen.getByRole('button', { name: 'Request refund' }));
    await user.click(within(dialog()).getByRole('button', { name: 'Confirm refund' }));
    await waitFor(() => expect(dialog()).toHaveAttribute('data-step', 'error'));
    act(() => useSettingsStore.getState().setLanguage('nb'));
    expect(screen.getByTestId('refund-result')).toHaveTextContent('Fristen på 14 dager for refusjon har gått ut.');
  });

  it('stays open after a success that leaves nothing refundable, until it is closed', async () => {
    const user = userEvent.setup();
    await account(25, {}, 5);
    await openPage('$25.0000');
    await user.click(screen.getByRole('button', { name: 'Request refund' }));
    await user.click(within(dialog()).getByRole('button', { name: 'Confirm refund' }));
    await waitFor(() => expect(dialog()).toHaveAttribute('data-step', 'success'));
    // 5 left, all of it bonus: the button has gone, the dialog has not.
    expect(screen.queryByTestId('refund-button')).toBeNull();
    expect(dialog()).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(screen.queryByTestId('refund-dialog')).toBeNull();
  });
});

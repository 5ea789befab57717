// @vitest-environment happy-dom
// The payment-method tab as the user meets it, on the harness and the
// stand-in: its states (loading, defaults with the retry, switching, saved,
// a failed switch that leaves everything as it was), the three result
// cards, the proxy card, the discount, the bonuses, the savings split, the
// worked example, the automatic top-up with its error texts, and the links.
import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type Answer } from '../../../tests/e2e/lib/standin.mjs';
import { getCurrentBillingSettings } from '../../lib/billingSettings';
import { SETTINGS_STORAGE_KEY, useSettingsStore } from '../../store/settingsStore';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { BillingSettingsTab } from './BillingSettingsTab';

const views = useCatalogueViews({ creditBalance: 10 });
const SETTINGS = 'GET account /api/me/billing-settings';
const LEGACY = 'GET account /api/billing/settings';
const CUSTOMER_TYPE = 'PUT account /api/me/customer-type';
const AUTOTOPUP_PUT = 'PUT account /api/me/autotopup';

// The account server serves its billing settings (unseeded, the stand-in answers 404).
beforeEach(() => views.standin.seed({ billing_settings: {} }));

async function openTab() {
  const view = renderAt('/settings?tab=billing', <BillingSettingsTab />);
  await waitFor(() => expect(screen.getByTestId('billing-settings-tab')).toHaveAttribute('aria-busy', 'false'));
  return view;
}

const switchButton = () => screen.getByTestId('switch-customer-type');
const storedApiMode = () => (JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? '{}') as { state?: { apiMode?: string } }).state?.apiMode;

describe('the tab’s states', () => {
  it('loads the billing settings: loading first, then the credit choice with the account’s split', async () => {
    await views.standin.seed({ billing_settings: { savings_share_customer: 0.65, savings_share_orvaco: 0.35 } });
    await views.standin.script(SETTINGS, { delay_ms: 300, pass: true });
    renderAt('/settings?tab=billing', <BillingSettingsTab />);
    expect(screen.getByTestId('billing-loading')).toHaveTextContent('Loading…');
    // Credits and 60/40 until the settings are loaded.
    expect(screen.getByTestId('active-choice')).toHaveTextContent('Credits');
    expect(screen.getByTestId('split-customer').style.width).toBe('60%');
    await waitFor(() => expect(screen.getByTestId('split-customer').style.width).toBe('65%'));
    expect(screen.getByTestId('split-orvaco').style.width).toBe('35%');
    expect(screen.getByTestId('savings-split')).toHaveTextContent('Your share 65%');
    expect(screen.getByTestId('savings-split')).toHaveTextContent('OrvaCo share 35%');
    expect(screen.queryByTestId('billing-loading')).toBeNull();
    expect(screen.queryByTestId('billing-defaults-notice')).toBeNull();
    expect(screen.getByText('You pay with prepaid credits')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Switch to own-key mode' })).toBeEnabled();
  });

  it('shows the defaults’ notice when neither address answers; the retry asks again, forced', async () => {
    const user = userEvent.setup();
    await views.standin.script(SETTINGS, { status: 500 });
    await views.standin.script(LEGACY, { status: 404 });
    await openTab();
    const notice = screen.getByTestId('billing-defaults-notice');
    expect(notice).toHaveTextContent('Billing settings could not be loaded from');
    await user.click(within(notice).getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(screen.queryByTestId('billing-defaults-notice')).toBeNull());
    expect(await views.standin.requests(SETTINGS)).toHaveLength(2);
    expect(getCurrentBillingSettings().fetchedAt).toBeGreaterThan(0);
  });

  it('switching: the button says so and a second press does nothing; then saved, stored and reloaded', async () => {
    const user = userEvent.setup();
    await openTab();
    await views.standin.script(CUSTOMER_TYPE, { delay_ms: 400, pass: true });
    await user.click(switchButton());
    expect(switchButton()).toHaveTextContent('Saving…');
    expect(switchButton()).toBeDisabled();
    await user.click(switchButton());
    await screen.findByTestId('payment-method-saved');
    expect(screen.getByTestId('payment-method-saved')).toHaveTextContent('Payment method updated');
    expect(await views.standin.requests(CUSTOMER_TYPE)).toHaveLength(1);
    expect((await views.standin.requests(CUSTOMER_TYPE))[0]!.json).toEqual({ customer_type: 'api' });
    expect(useSettingsStore.getState().apiMode).toBe('own-key');
    await waitFor(() => expect(screen.getByTestId('active-choice')).toHaveTextContent('Own API key'));
    // The mount's fetch and the forced one after the switch.
    expect(await views.standin.requests(SETTINGS)).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Switch to Credits' })).toBeEnabled();
    await waitFor(async () => expect((await views.standin.state()).profile.apiMode).toBe('own-key'));
  });

  it.each<[string, Answer]>([
    ['a refusal', { status: 400 }],
    ['a server error', { status: 503 }],
    ['no answer', { drop: true }],
  ])('a failed switch (%s) shows the error and changes nothing', async (_, answer) => {
    const user = userEvent.setup();
    await openTab();
    const cached = getCurrentBillingSettings();
    const stored = localStorage.getItem(SETTINGS_STORAGE_KEY);
    await views.standin.script(CUSTOMER_TYPE, answer);
    await user.click(switchButton());
    expect(await screen.findByTestId('payment-method-error')).toHaveTextContent('Could not save. Try again.');
    act(() => useSettingsStore.getState().setLanguage('nb'));
    expect(screen.getByTestId('payment-method-error')).toHaveTextContent('Kunne ikke lagre. Prøv igjen.');
    act(() => useSettingsStore.getState().setLanguage('en'));
    expect(useSettingsStore.getState().apiMode).toBe('orva-credits');
    expect(storedApiMode()).toBe('orva-credits');
    expect(localStorage.getItem(SETTINGS_STORAGE_KEY)).toBe(stored);
    expect(getCurrentBillingSettings()).toBe(cached);
    expect(screen.queryByTestId('payment-method-saved')).toBeNull();
    expect(screen.queryByTestId('switch-result')).toBeNull();
    expect(screen.getByTestId('active-choice')).toHaveTextContent('Credits');
    expect(await views.standin.requests('PUT account /api/me/api-settings')).toEqual([]);
  });
});

describe('the result of a switch', () => {
  it.each<[string, Record<string, string>, number, { provider: string; key: string; active?: boolean }[], string, string, string]>([
    ['to credits with an empty balance', { customerType: 'api' }, 0, [], 'danger', 'You are on credits — but your balance is empty', 'Buy credits before your next message'],
    ['to credits with a balance', { customerType: 'api' }, 4, [], 'success', 'You are now on OrvaCo credits', 'Your next message uses the new payment method automatically.'],
    ['to an own key without an active key', {}, 4, [{ provider: 'openai', key: 'sk-openai-0001', active: false }], 'success', 'You are now on your own provider key', 'Add a provider key so your next message can be sent.'],
    ['to an own key with an active key', {}, 4, [{ provider: 'openai', key: 'sk-openai-0001' }], 'success', 'You are now on your own provider key', 'Your next message uses the new payment method automatically.'],
  ])('%s', async (_, profile, balance, keys, tone, title, hint) => {
    const user = userEvent.setup();
    await views.standin.seed({ profile, provider_keys: keys });
    useSettingsStore.setState({ creditBalance: balance, apiMode: profile.customerType === 'api' ? 'own-key' : 'orva-credits' });
    const view = await openTab();
    await user.click(switchButton());
    const card = await screen.findByTestId('switch-result');
    expect(card).toHaveAttribute('data-tone', tone);
    expect(card).toHaveTextContent(title);
    expect(card).toHaveTextContent(hint);
    const buttons = within(card).getAllByRole('button').map((b) => b.textContent || b.getAttribute('aria-label'));
    if (tone === 'danger') {
      expect(buttons).toEqual(['Close', 'Buy credits']);
      await user.click(within(card).getByRole('button', { name: 'Buy credits' }));
      expect(useSettingsStore.getState()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'lowBalance' });
    } else if (hint.startsWith('Add')) {
      expect(buttons).toEqual(['Close', 'Add API key', 'Go to chat']);
      await user.click(within(card).getByRole('button', { name: 'Add API key' }));
      expect(view.location()).toBe('/my-api-keys');
    } else {
      expect(buttons).toEqual(['Close', 'Go to chat']);
      await user.click(within(card).getByRole('button', { name: 'Go to chat' }));
      expect(view.location()).toBe('/chat');
    }
  });

  it('closes with its close button', async () => {
    const user = userEvent.setup();
    await openTab();
    await user.click(switchButton());
    const card = await screen.findByTestId('switch-result');
    await user.click(within(card).getByRole('button', { name: 'Close' }));
    expect(screen.queryByTestId('switch-result')).toBeNull();
  });
});

describe('the routing card', () => {
  it('shows for own-key customers only; a choice sets the switch and pushes it', async () => {
    const user = userEvent.setup();
    const first = await openTab();
    expect(screen.queryByTestId('proxy-toggle-card')).toBeNull();
    first.unmount();

    await views.standin.seed({ profile: { customerType: 'api' } });
    await act(async () => (await import('../../lib/billingSettings')).invalidateBillingSettings());
    await openTab();
    const card = screen.getByTestId('proxy-toggle-card');
    const proxy = within(card).getByRole('radio', { name: /Via OrvaCo proxy/ });
    const direct = within(card).getByRole('radio', { name: /Direct to provider/ });
    expect([proxy.getAttribute('aria-checked'), direct.getAttribute('aria-checked')]).toEqual(['true', 'false']);
    expect(proxy.className).toContain('text-orva-success');
    await user.click(direct);
    expect(useSettingsStore.getState().useProxy).toBe(false);
    expect(direct).toHaveAttribute('aria-checked', 'true');
    expect(direct.className).toContain('text-orva-warning');
    expect((await views.standin.waitForRequest('PUT account /api/me/api-settings')).json).toEqual({ useProxy: false });
  });
});

describe('the enterprise discount', () => {
  it.each([
    [{ enterpriseDiscountPct: 12.5, enterpriseDiscountReason: 'Volume deal', enterpriseDiscountSetAt: '2026-03-04T10:00:00Z' }, ['Your discount', '−12.5%', 'Reason: Volume deal', 'Valid since 3/4/2026', 'Questions about your discount?']],
    [{ enterpriseDiscountPct: 12.34567, enterpriseDiscountReason: null, enterpriseDiscountSetAt: null }, ['−12.3457%']],
    [{ enterpriseDiscountPct: 0, enterpriseDiscountReason: 'x', enterpriseDiscountSetAt: null }, ['No enterprise discount on this account.', 'Larger teams can get volume discounts']],
    [{ enterpriseDiscountPct: null, enterpriseDiscountReason: null, enterpriseDiscountSetAt: null }, ['No enterprise discount on this account.']],
  ])('%j', async (discount, texts) => {
    useSettingsStore.setState(discount);
    await openTab();
    const card = screen.getByTestId('enterprise-discount-card');
    for (const text of texts) expect(card).toHaveTextContent(text);
    if (!discount.enterpriseDiscountPct) expect(card).not.toHaveTextContent('Reason:');
  });
});

describe('the bonuses, the split and the worked example', () => {
  it('shows each bonus with something left, in its colour, as money', async () => {
    await views.standin.seed({
      profile: {
        accountStatus: {
          bonus_grants: [
            { bonus_type: 'credit', granted_usd: 10, consumed_usd: 4 },
            { bonus_type: 'api', granted_usd: 10, consumed_usd: 10 },
            { bonus_type: 'api', granted_usd: 5, remaining_usd: 2, fully_consumed: true },
          ],
          BonusGrants: [{ BonusType: 'Api', GrantedUsd: 8, ConsumedUsd: 0.5 }],
        },
      },
    });
    await openTab();
    const grants = await screen.findByTestId('bonus-grants');
    expect(within(grants).getAllByRole('region').map((r) => r.getAttribute('data-testid'))).toEqual(['bonus-grant-credit', 'bonus-grant-api']);
    expect(screen.getByTestId('bonus-grant-credit')).toHaveTextContent('Free credit bonus');
    expect(screen.getByTestId('bonus-grant-credit')).toHaveTextContent('Remaining: $6.0000 of $10.0000');
    expect(screen.getByTestId('bonus-grant-credit').className).toContain('border-orva-success');
    expect(screen.getByTestId('bonus-grant-api')).toHaveTextContent('Remaining: $7.5000 of $8.0000');
    expect(screen.getByTestId('bonus-grant-api').className).toContain('border-orva-accent');
  });

  it('shows no bonus card without grants left', async () => {
    await openTab();
    await waitFor(async () => expect(await views.standin.requests('GET account /api/me/account-status')).toHaveLength(1));
    expect(screen.queryByTestId('bonus-grants')).toBeNull();
  });

  it('keeps the worked example fixed, whatever the account’s split', async () => {
    await views.standin.seed({ billing_settings: { savings_share_customer: 0.7, savings_share_orvaco: 0.3 } });
    useSettingsStore.setState({ currency: 'usd' });
    await openTab();
    const rows = [...screen.getByTestId('savings-formula-card').querySelectorAll('dl > div')].map((r) => r.textContent);
    expect(rows).toEqual([
      'Guidance price (without Orva)$1.0000',
      'Cost with Orva$0.520000',
      'Gross savings$0.800000',
      '↳ Your share 60%$0.480000',
      '↳ OrvaCo share 40%$0.320000',
      'You saved$0.480000',
    ]);
  });
});

describe('automatic top-up', () => {
  const card = () => screen.getByTestId('autotopup-card');
  const toggle = () => within(card()).getByRole('button', { name: /Turn (on|off)/ });

  it('shows the server’s trigger and the settings’ amount; a successful save flips the card', async () => {
    const user = userEvent.setup();
    await views.standin.seed({ autotopup: { trigger_usd: 7.5, last_purchase_usd: 20 }, billing_settings: { autotopup_amount_usd: 25 } });
    await openTab();
    await waitFor(() => expect(toggle()).toBeEnabled());
    expect(screen.getByTestId('autotopup-desc')).toHaveTextContent('When your balance drops below $7.5000, we automatically buy $25.0000 of credits.');
    expect(screen.getByTestId('autotopup-status')).toHaveTextContent('Off');
    await user.click(toggle());
    await screen.findByTestId('autotopup-saved');
    expect(toggle()).toHaveTextContent('Turn off');
    expect(screen.getByTestId('autotopup-status')).toHaveTextContent('On');
    expect((await views.standin.state()).autotopup.enabled).toBe(true);
  });

  it.each<[string, Answer, string]>([
    ['409 without a stored payment method', { pass: true }, 'You must make a manual top-up first so we have a stored payment method.'],
    ['401', { status: 401, json: { message: 'token expired' } }, 'Session expired. Sign in again and retry.'],
    ['404', { status: 404 }, 'Auto top-up is not yet available on the server. Try again later.'],
    ['no answer', { drop: true }, 'No connection to OrvaCo. Check your network and retry.'],
    ['a server message', { status: 400, json: { message: 'Top-up is paused for this account.' } }, 'Top-up is paused for this account.'],
    ['503', { status: 503 }, 'Could not save automatic top-up (HTTP 503)'],
  ])('a failed save (%s) shows its text and keeps the state', async (_, answer, text) => {
    const user = userEvent.setup();
    await views.standin.script(AUTOTOPUP_PUT, answer);
    await openTab();
    await waitFor(() => expect(toggle()).toBeEnabled());
    await user.click(toggle());
    expect(await screen.findByTestId('autotopup-error')).toHaveTextContent(text);
    expect(toggle()).toHaveTextContent('Turn on');
    expect(screen.queryByTestId('autotopup-saved')).toBeNull();
  });

  it('shows a failure in the language chosen afterwards', async () => {
    const user = userEvent.setup();
    await views.standin.script(AUTOTOPUP_PUT, { status: 503 });
    await openTab();
    await waitFor(() => expect(toggle()).toBeEnabled());
    await user.click(toggle());
    await screen.findByTestId('autotopup-error');
    act(() => useSettingsStore.getState().setLanguage('nb'));
    expect(screen.getByTestId('autotopup-error')).toHaveTextContent('Kunne ikke lagre automatisk påfylling (HTTP 503)');
  });

  it('takes the settings’ trigger when the server’s is not above 0, and says so', async () => {
    await views.standin.seed({ autotopup: { trigger_usd: 0 } });
    const warn = vi.spyOn(console, 'warn');
    await openTab();
    await waitFor(() => expect(toggle()).toBeEnabled());
    expect(screen.getByTestId('autotopup-trigger')).toHaveTextContent('$5.0000');
    expect(warn.mock.calls.map((c) => c.join(' '))).toContain(
      '[AutoTopupSettings] VM1 returned non-positive triggerUsd=0; using billing-settings default 5',
    );
  });

  it.each<[string, Answer]>([
    ['404', { status: 404 }],
    ['a server error', { status: 500 }],
  ])('is hidden when the state cannot be had (%s)', async (_, answer) => {
    await views.standin.script('GET account /api/me/autotopup', answer);
    await openTab();
    await waitFor(() => expect(screen.queryByTestId('autotopup-card')).toBeNull());
    expect(await views.standin.requests('GET account /api/me/autotopup')).toHaveLength(1);
  });
});

describe('the links', () => {
  it('open the billing page as the desktop user, and the analytics view', async () => {
    const user = userEvent.setup();
    const view = await openTab();
    await user.click(screen.getByRole('button', { name: /Buy credits at/ }));
    await waitFor(() => expect(views.opened()).toHaveLength(1), { timeout: 5000 });
    const opened = new URL(views.opened()[0]!);
    expect([opened.pathname, opened.searchParams.get('ReturnUrl')]).toEqual(['/Account/Logout', '/Customer/Billing']);
    await user.click(screen.getByRole('button', { name: 'View usage' }));
    expect(view.location()).toBe('/analytics');
  });
});

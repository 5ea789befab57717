// @vitest-environment happy-dom
// The buy-credits dialog by keyboard and mouse, on the harness and the
// stand-in: presets and the custom amount with its three warnings, the
// steps, closing (and what it resets), the checkout address the browser
// gets, the billing page for a missing endpoint, the server's text for a
// refusal, and a success that arrives after the dialog was closed.
import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { useSettingsStore } from '../../store/settingsStore';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { BuyCreditsModal } from './BuyCreditsModal';

const views = useCatalogueViews({ creditBalance: 3.5, firstPurchaseAt: '2026-01-01T00:00:00Z' });
const CHECKOUT = 'POST account /api/checkout/create';
const SETTINGS = 'GET account /api/me/billing-settings';

/** Opens the dialog through the settings store's flag, rendering it first when `render` is true. */
async function dialog(reason: 'userInitiated' | 'lowBalance' = 'userInitiated', render = true) {
  if (render) renderAt('/chat', <BuyCreditsModal />);
  act(() => useSettingsStore.getState().setShowBuyCreditsModal(true, reason));
  return screen.findByRole('dialog', { name: 'Buy credits' });
}

/**
 * The first address the fake browser was given that `wanted` accepts (it
 * writes its log after it starts). On a loaded machine a launcher started
 * by an earlier test's checkout can still be writing into this test's log,
 * so the log is searched rather than counted.
 */
async function opened(wanted: (url: URL) => boolean): Promise<URL> {
  let found: URL | undefined;
  await waitFor(
    () => {
      const all = views.opened();
      found = all.map((a) => new URL(a)).find(wanted);
      expect(found, `the browser was given ${JSON.stringify(all)}`).toBeDefined();
    },
    { timeout: 5000 },
  );
  return found!;
}
const aCheckout = (url: URL) => url.pathname.startsWith('/Checkout/Session/');

const checkoutButton = () => screen.getByRole('button', { name: /Continue to checkout|Opening checkout…/ });
const custom = () => screen.getByLabelText('Custom amount');
const warning = () => screen.queryByTestId('buy-credits-warning')?.textContent ?? null;

describe('the amount', () => {
  it('starts at the 10 preset; a preset clears the custom text', async () => {
    const user = userEvent.setup();
    await dialog();
    expect(screen.getAllByRole('button', { pressed: true }).map((b) => b.textContent)).toEqual(['$10']);
    expect(screen.getAllByRole('button', { name: /^\$\d+$/ }).map((b) => b.textContent)).toEqual(['$5', '$10', '$25', '$50', '$100']);
    await user.type(custom(), '12,5');
    expect(screen.queryAllByRole('button', { pressed: true })).toEqual([]);
    await user.click(screen.getByRole('button', { name: '$25' }));
    expect(custom()).toHaveValue('');
    await user.click(checkoutButton());
    expect((await views.standin.waitForRequest(CHECKOUT)).json).toEqual({ amount_usd: 25 });
    // Its checkout opens before the next test begins.
    await opened(aCheckout);
  });

  it.each([
    ['0', 'Amount must be greater than zero', false],
    ['10000', null, true],
    ['10000.01', 'Maximum $10000.0000 per top-up', false],
    ['4.99', 'Minimum $5.0000', false],
    ['abc', null, false],
    ['12,5', null, true],
  ])('%j warns %j; checkout enabled: %s', async (text, warned, enabled) => {
    const user = userEvent.setup();
    await dialog();
    await user.type(custom(), text);
    expect(warning()).toBe(warned);
    expect(checkoutButton()).toHaveProperty('disabled', !enabled);
  });

  it('takes the minimum from the billing settings', async () => {
    const user = userEvent.setup();
    await views.standin.script(SETTINGS, { json: { min_credit_purchase_usd: 20 } });
    await dialog();
    await waitFor(() => expect(warning()).toBe('Minimum $20.0000'));
    await user.click(screen.getByRole('button', { name: '$25' }));
    expect(warning()).toBeNull();
  });
});

describe('checking out', () => {
  it('opens the checkout address in the browser and closes', async () => {
    const user = userEvent.setup();
    await dialog();
    await user.type(custom(), '12,5');
    await user.click(checkoutButton());
    await waitFor(() => expect(useSettingsStore.getState().showBuyCreditsModal).toBe(false));
    const [checkout] = (await views.standin.state()).catalogue.checkouts;
    expect(checkout?.amount_usd).toBe(12.5);
    const url = await opened(aCheckout);
    expect(url.origin + url.pathname).toBe(checkout?.url);
    expect(url.searchParams.get('culture')).toBe('en-US');
    expect(url.searchParams.get('theme')).toBe('dark');
  });

  it('sends a missing endpoint to the billing page through the site’s sign-out', async () => {
    const user = userEvent.setup();
    useSettingsStore.setState({ userEmail: 'ada.lovelace@example.com' });
    await views.standin.script(CHECKOUT, { status: 404 });
    await dialog();
    await user.click(checkoutButton());
    const url = await opened((u) => u.pathname === '/Account/Logout');
    expect(url.searchParams.get('ReturnUrl')).toBe('/Customer/Billing');
    expect(useSettingsStore.getState().showBuyCreditsModal).toBe(false);
  });

  it.each([
    ['a 400: the server’s text', { status: 400, body: 'The minimum purchase is $5.00.' }, 'The minimum purchase is $5.00.'],
    ['a 500', { status: 500 }, 'HTTP 500'],
    ['no address', { json: {} }, 'no url in response'],
  ])('shows %s and lets the user try again with the typed amount', async (_, answer, text) => {
    const user = userEvent.setup();
    await views.standin.script(CHECKOUT, answer);
    await dialog();
    await user.type(custom(), '6');
    await user.click(checkoutButton());
    expect(await screen.findByTestId('buy-credits-error')).toHaveTextContent(text);
    expect(custom()).toHaveValue('6');
    await user.click(checkoutButton());
    await waitFor(() => expect(useSettingsStore.getState().showBuyCreditsModal).toBe(false));
  });

  it('while processing: Cancel is disabled and Escape does nothing; closing does not stop a late success', async () => {
    const user = userEvent.setup();
    await views.standin.script(CHECKOUT, { delay_ms: 600, pass: true });
    await dialog();
    await user.click(checkoutButton());
    expect(checkoutButton()).toHaveTextContent('Opening checkout…');
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeDisabled();
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    await opened(aCheckout);
  });
});

describe('closing', () => {
  it('by Escape, Cancel or a click outside clears the flag, the custom text and the error; the preset stays', async () => {
    const user = userEvent.setup();
    await views.standin.script(CHECKOUT, { status: 500 });
    await dialog();
    await user.click(screen.getByRole('button', { name: '$50' }));
    await user.click(checkoutButton());
    await screen.findByTestId('buy-credits-error');
    await user.keyboard('{Escape}');
    expect(useSettingsStore.getState()).toMatchObject({ showBuyCreditsModal: false, buyCreditsReason: null });

    await dialog('userInitiated', false);
    expect(screen.queryByTestId('buy-credits-error')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: '$50' })).toHaveAttribute('aria-pressed', 'true');
    await user.type(custom(), '7');
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    await dialog('userInitiated', false);
    expect(custom()).toHaveValue('');
    await user.click(screen.getByTestId('buy-credits-backdrop'));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });
});

describe('what it shows', () => {
  it('for a refused message: the warning subtitle and the balance in the danger colour', async () => {
    await dialog('lowBalance');
    expect(screen.getByText('This message could not be sent — your balance is too low. Buy more credits to continue.')).toBeInTheDocument();
    expect(screen.getByTestId('buy-credits-balance')).toHaveTextContent('$3.5000');
    expect(screen.getByTestId('buy-credits-balance')).toHaveAttribute('data-tone', 'critical');
  });

  it('colours the balance by the billing settings’ levels', async () => {
    await views.standin.script(SETTINGS, { json: { balance_critical_threshold_usd: 1, balance_warn_threshold_usd: 5 } });
    await dialog();
    expect(screen.getByText('Add credits to your balance.')).toBeInTheDocument();
    await waitFor(() => expect(screen.getByTestId('buy-credits-balance')).toHaveAttribute('data-tone', 'low'));
  });

  it('tells a user who never bought that the signup bonus stays', async () => {
    useSettingsStore.setState({ firstPurchaseAt: null, creditBalance: 0.75 });
    await dialog();
    expect(screen.getByTestId('buy-credits-bonus-note')).toHaveTextContent(
      'Your free signup bonus ($0.750000) stays — it is used up first, then your purchased credits.',
    );
    expect(screen.getByText('How far credits go')).toBeInTheDocument();
  });
});

// @vitest-environment happy-dom
// The title bar's balance refresh: what a profile writes, when the published
// exchange rate is asked for, and what a failure leaves.
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AccountProfile } from '../lib/accountProfile';
import { useSettingsStore } from '../store/settingsStore';
import { resetSettings } from '../test/view';

const account = vi.hoisted(() => ({ fetchProfile: vi.fn<() => Promise<AccountProfile | null>>() }));
vi.mock('../lib/accountProfile', () => account);
const rates = vi.hoisted(() => ({ fetchExchangeRates: vi.fn(async () => undefined) }));
vi.mock('../lib/exchangeRates', () => rates);

const { useBalanceRefresh } = await import('./useBalanceRefresh');

const profile = (fields: Partial<AccountProfile>): AccountProfile => ({
  email: 'kari@example.no',
  name: 'Kari',
  userId: 'u1',
  creditBalance: 12.5,
  bonusRemainingUsd: 2,
  totalAvailableUsd: 14.5,
  lowBalanceLevel: null,
  enterpriseDiscountPct: null,
  enterpriseDiscountReason: null,
  enterpriseDiscountSetAt: null,
  firstPurchaseAt: null,
  preferredLanguage: null,
  preferredCurrency: null,
  isAgent: false,
  ownAgentCode: null,
  agentApplicationStatus: 'none',
  ...fields,
});

beforeEach(() => resetSettings({ isConnectedToOrvaco: true, creditBalance: 3, usdToNokRate: 9.25 }));
afterEach(() => vi.clearAllMocks());

async function refreshOnce() {
  const { result } = renderHook(() => useBalanceRefresh());
  await act(() => result.current.refresh());
  return result.current;
}

describe('the balance refresh', () => {
  it.each([
    ['without a rate asks for the published one', undefined, 9.25, 1],
    ['with its own rate takes that one', 10.8, 10.8, 0],
  ])('a profile %s', async (_what, usdToNokRate, rate, rateRequests) => {
    account.fetchProfile.mockResolvedValue(profile({ usdToNokRate }));
    const after = await refreshOnce();
    expect(after.refreshFailed).toBe(false);
    expect(useSettingsStore.getState()).toMatchObject({ creditBalance: 12.5, totalAvailableUsd: 14.5, usdToNokRate: rate, userName: 'Kari' });
    expect(rates.fetchExchangeRates).toHaveBeenCalledTimes(rateRequests);
  });

  it.each([
    ['no profile', () => account.fetchProfile.mockResolvedValue(null)],
    ['a failing fetch', () => account.fetchProfile.mockRejectedValue(new Error('offline'))],
  ])('after %s marks the failure and keeps the balance shown', async (_what, arrange) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    arrange();
    const after = await refreshOnce();
    expect(after.refreshFailed).toBe(true);
    expect(useSettingsStore.getState().creditBalance).toBe(3);
  });

  it('does nothing while signed out', async () => {
    resetSettings({ isConnectedToOrvaco: false });
    await refreshOnce();
    expect(account.fetchProfile).not.toHaveBeenCalled();
  });
});

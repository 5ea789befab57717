// @vitest-environment happy-dom
// The notices above the chat and its memory chart as a user meets them:
// the low-balance banner's severities, buttons and re-arming, the
// direct-mode notice, and the sparkline from two points on.
import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as apiSettingsSync from '../../lib/apiSettingsSync';
import { chatDefaults, useChatStore } from '../../store/chatStore';
import { connectSettingsServices, useSettingsStore } from '../../store/settingsStore';
import { renderAt, resetSettings } from '../../test/view';
import { DirectModeNotice } from './DirectModeNotice';
import { LowBalanceBanner } from './LowBalanceBanner';
import { MemorySparkline } from './MemorySparkline';

const levels = { warnUsd: 1, criticalUsd: 0.5 };
const banner = () => screen.queryByTestId('low-balance-banner');

beforeEach(() => {
  resetSettings({ apiMode: 'orva-credits', useProxy: true });
  connectSettingsServices();
  useChatStore.setState(chatDefaults());
});
afterEach(() => vi.restoreAllMocks());

describe('the low-balance banner', () => {
  it.each([
    [0.4, 'critical', /Critically low balance/],
    [0, 'empty', /Balance is empty/],
    [1, 'low', /running low/],
    [1.01, null, null],
  ])('at a balance of %d shows %s', (balance, severity, text) => {
    resetSettings({ creditBalance: balance });
    renderAt('/chat', <LowBalanceBanner levels={levels} />);
    expect(banner()?.dataset.severity ?? null).toBe(severity);
    if (text) expect(banner()).toHaveTextContent(text);
  });

  it('stays dismissed until a top-up well above the level, then shows again at the level', async () => {
    resetSettings({ creditBalance: 0.4 });
    const user = userEvent.setup();
    renderAt('/chat', <LowBalanceBanner levels={levels} />);
    await user.click(screen.getByRole('button', { name: 'Dismiss' }));
    for (const balance of [0.7, 0.95]) {
      act(() => useSettingsStore.setState({ creditBalance: balance }));
      expect(banner()).toBeNull();
    }
    act(() => useSettingsStore.setState({ creditBalance: 1.5 }));
    expect(banner()).toBeNull();
    act(() => useSettingsStore.setState({ creditBalance: 1 }));
    expect(banner()).toHaveAttribute('data-severity', 'low');
  });

  it.each([
    ['Buy credits', '/credit-balance'],
    ['Use own key', '/settings?tab=billing'],
  ])('%s opens %s', async (name, path) => {
    resetSettings({ creditBalance: 0.2 });
    const user = userEvent.setup();
    const view = renderAt('/chat', <LowBalanceBanner levels={levels} />);
    await user.click(screen.getByRole('button', { name }));
    expect(view.location()).toBe(path);
  });

  it('never shows in own-key mode with the proxy off, where the direct-mode notice turns the proxy on, on the account too', async () => {
    resetSettings({ apiMode: 'own-key', useProxy: false, creditBalance: 0 });
    const change = vi.spyOn(apiSettingsSync, 'changeUseProxy');
    const user = userEvent.setup();
    renderAt('/chat', (
      <>
        <DirectModeNotice />
        <LowBalanceBanner levels={levels} />
      </>
    ));
    expect(banner()).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Use the OrvaCo proxy' }));
    expect(change).toHaveBeenCalledWith(true);
    expect(useSettingsStore.getState().useProxy).toBe(true);
    expect(screen.queryByTestId('direct-mode-notice')).toBeNull();
  });
});

describe('the memory sparkline', () => {
  it.each([
    [[], false],
    [[{ turn: 2, memory: 2048 }], false],
    [[{ turn: 2, memory: 2048 }, { turn: 4, memory: 4096 }], true],
    [[{ turn: 2, memory: Number.NaN }, { turn: 4, memory: 4096 }], false],
  ])('with %j is shown: %s', (memoryPoints, shown) => {
    useChatStore.setState({ memoryPoints });
    renderAt('/chat', <MemorySparkline />);
    expect(screen.queryByTestId('memory-sparkline') !== null).toBe(shown);
    if (shown) expect(screen.getByTestId('memory-sparkline')).toHaveTextContent('Context size');
  });
});

// @vitest-environment happy-dom
// The notices above the chat and its memory chart as a user meets them:
// the low-balance banner's severities, buttons and re-arming, the
// direct-mode notice, and the sparkline from two points on, with the line
// and the mean it draws from the figures.
import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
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

  describe('draws', () => {
    // The chart's module (recharts) loads lazily with the first strip that
    // draws; loaded here, so that no case waits for its transform, which
    // takes longer than a wait's second on a loaded two-core machine.
    beforeAll(() => import('./MemorySparklineChart'), 60_000);

    // The strip as laid out: 600 x 80 px, so the chart has room to draw in
    // (happy-dom lays nothing out). Its plot area is that less the margins.
    const STRIP = { width: 600, height: 80 };
    const PLOT = { left: 4, right: 596, top: 14, bottom: 78 };
    beforeEach(() => {
      const laidOut = (size: number) =>
        function (this: HTMLElement) {
          return this.classList.contains('recharts-responsive-container') ? size : 0;
        };
      vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(laidOut(STRIP.width));
      vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(laidOut(STRIP.height));
    });

    /** The points the line passes through: where each segment of its path ends. */
    function linePoints(): [number, number][] {
      const d = screen.getByTestId('memory-sparkline').querySelector('.recharts-line-curve')?.getAttribute('d') ?? '';
      return [...d.matchAll(/[MLC]([^MLCZ]+)/g)].map((segment) => {
        const numbers = (segment[1] ?? '').split(/[ ,]+/).filter(Boolean).map(Number);
        return [numbers.at(-2)!, numbers.at(-1)!];
      });
    }
    const meanLineY = () => Number(screen.getByTestId('memory-sparkline').querySelector('.recharts-reference-line-line')?.getAttribute('y1'));

    it.each([
      ['a rise', [1000, 3000]],
      ['a fall', [4096, 2048]],
      ['a peak in the middle', [1000, 5000, 3000]],
      ['a flat run', [2048, 2048, 2048]],
      ['one large jump among small steps', [100, 120, 110, 90_000, 95_000]],
    ])('%s: a point a turn from edge to edge, one scale for the line and its mean', async (_case, memories) => {
      useChatStore.setState({ memoryPoints: memories.map((memory, i) => ({ turn: i + 1, memory })) });
      renderAt('/chat', <MemorySparkline />);
      await waitFor(() => expect(linePoints()).toHaveLength(memories.length));
      const points = linePoints();
      // The turns spread evenly across the strip, the first at its left edge and the last at its right.
      const step = (PLOT.right - PLOT.left) / (memories.length - 1);
      points.forEach(([x], i) => expect(x).toBeCloseTo(PLOT.left + i * step, 1));
      // Inside the plot area, higher memory higher up, every point and the mean on one linear scale.
      for (const [, y] of points) {
        expect(y).toBeGreaterThanOrEqual(PLOT.top);
        expect(y).toBeLessThanOrEqual(PLOT.bottom);
      }
      const mean = memories.reduce((a, b) => a + b, 0) / memories.length;
      const low = memories.indexOf(Math.min(...memories));
      const high = memories.indexOf(Math.max(...memories));
      const yLow = points[low]![1];
      const yHigh = points[high]![1];
      if (low === high || memories[low] === memories[high]) {
        points.forEach(([, y]) => expect(y).toBeCloseTo(yLow, 1));
        expect(meanLineY()).toBeCloseTo(yLow, 1);
      } else {
        const yOf = (memory: number) => yLow + ((memory - memories[low]!) * (yHigh - yLow)) / (memories[high]! - memories[low]!);
        expect(yHigh).toBeLessThan(yLow);
        points.forEach(([, y], i) => expect(y).toBeCloseTo(yOf(memories[i]!), 1));
        expect(meanLineY()).toBeCloseTo(yOf(mean), 1);
      }
    });

    it('a solid line without dots and a dashed mean line across the whole strip, no axes', async () => {
      useChatStore.setState({ memoryPoints: [{ turn: 1, memory: 1000 }, { turn: 2, memory: 3000 }] });
      renderAt('/chat', <MemorySparkline />);
      const strip = screen.getByTestId('memory-sparkline');
      await waitFor(() => expect(strip.querySelector('.recharts-line-curve')).not.toBeNull());
      const line = strip.querySelector('.recharts-line-curve')!;
      expect([line.getAttribute('stroke'), line.getAttribute('stroke-width'), line.getAttribute('stroke-dasharray')]).toEqual(['#00b4d8', '2', null]);
      expect(strip.querySelector('.recharts-line-dots, .recharts-dot')).toBeNull();
      const mean = strip.querySelector('.recharts-reference-line-line')!;
      expect([mean.getAttribute('stroke'), mean.getAttribute('stroke-dasharray'), mean.getAttribute('stroke-width')]).toEqual(['#3fb950', '4 4', '1']);
      expect([Number(mean.getAttribute('x1')), Number(mean.getAttribute('x2'))]).toEqual([PLOT.left, PLOT.right]);
      expect(strip.querySelector('.recharts-cartesian-axis')).toBeNull();
    });

    it.each([
      ['no points', []],
      ['one point', [{ turn: 1, memory: 2048 }]],
      ['a point without a number', [{ turn: 1, memory: Number.NaN }, { turn: 2, memory: 2048 }]],
    ])('nothing for %s', (_case, memoryPoints) => {
      useChatStore.setState({ memoryPoints });
      const { container } = renderAt('/chat', <MemorySparkline />);
      expect(container.querySelector('svg')).toBeNull();
    });
  });
});

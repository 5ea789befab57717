import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onNextFrame } from './onNextFrame';

/** A window whose animation frames come only when the test paints one. */
function frameWindow() {
  const frames: FrameRequestCallback[] = [];
  return {
    win: {
      requestAnimationFrame: (cb: FrameRequestCallback) => frames.push(cb),
      setTimeout: (cb: () => void, ms: number) => setTimeout(cb, ms),
    },
    paint: () => frames.splice(0).forEach((cb) => cb(0)),
  };
}

describe('onNextFrame', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('runs with the next frame, and only once', () => {
    const { win, paint } = frameWindow();
    const run = vi.fn();
    onNextFrame(run, 100, win);
    vi.advanceTimersByTime(50);
    expect(run).not.toHaveBeenCalled();
    paint();
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(200);
    paint();
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('runs after the fallback when no frame comes, and not again at a late frame', () => {
    const { win, paint } = frameWindow();
    const run = vi.fn();
    onNextFrame(run, 100, win);
    vi.advanceTimersByTime(99);
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledTimes(1);
    paint();
    expect(run).toHaveBeenCalledTimes(1);
  });
});

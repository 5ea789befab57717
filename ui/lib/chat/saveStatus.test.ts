// The save status line: one status at a time, each gone after its lifetime.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { saveStatus } from './saveRequest';
import { dismissSaveStatus, getSaveStatus, showSaveStatus, subscribeSaveStatus } from './saveStatus';

const t = (key: string) => `${key}:\${path}\${error}`;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  dismissSaveStatus();
  vi.useRealTimers();
});

describe('the save status line', () => {
  it.each([
    ['ok', 6000],
    ['err', 12_000],
  ] as const)('%s goes after %i ms', (state, lifetime) => {
    showSaveStatus(saveStatus(state, 'x', t));
    vi.advanceTimersByTime(lifetime - 1);
    expect(getSaveStatus()?.state).toBe(state);
    vi.advanceTimersByTime(1);
    expect(getSaveStatus()).toBeNull();
  });

  it('pending stays until replaced; a replaced status does not take the new one with it', () => {
    const changes = vi.fn();
    const stop = subscribeSaveStatus(changes);
    showSaveStatus(saveStatus('ok', 'first', t));
    vi.advanceTimersByTime(5000);
    showSaveStatus(saveStatus('pending', 'second', t));
    vi.advanceTimersByTime(60_000);
    expect(getSaveStatus()).toMatchObject({ state: 'pending', lifetimeMs: null });
    showSaveStatus(saveStatus('err', 'third', t));
    dismissSaveStatus();
    expect(getSaveStatus()).toBeNull();
    expect(changes).toHaveBeenCalledTimes(4);
    stop();
  });
});

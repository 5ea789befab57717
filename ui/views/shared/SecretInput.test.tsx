// @vitest-environment happy-dom
// The key field by keyboard and mouse: masked until shown, copy disabled
// while empty, "Copied!" for 1.5 seconds, a failed copy logged.
import '@testing-library/jest-dom/vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { COPIED_LABEL_MS, SecretInput } from './SecretInput';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const LABEL = 'API key';

function Field({ initial = '' }: { initial?: string }) {
  const [value, setValue] = useState(initial);
  return <SecretInput value={value} onChange={setValue} label={LABEL} />;
}

describe('SecretInput', () => {
  it('masks the key until shown, by keyboard', async () => {
    const user = userEvent.setup();
    render(<Field />);
    const input = screen.getByLabelText('API key');
    expect(input).toHaveAttribute('type', 'password');
    await user.type(input, 'sk-secret');
    await user.tab();
    expect(screen.getByRole('button', { name: 'Show key' })).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(input).toHaveAttribute('type', 'text');
    expect(screen.getByRole('button', { name: 'Hide key' })).toBeInTheDocument();
  });

  it('cannot copy an empty key', () => {
    render(<Field />);
    expect(screen.getByRole('button', { name: 'Copy to clipboard' })).toBeDisabled();
  });

  it('copies the key and says so for 1.5 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<Field initial="sk-abc" />);
    // A click without user-event's own timers, which the fake clock would hold.
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copy to clipboard' })));
    expect(writeText).toHaveBeenCalledWith('sk-abc');
    expect(screen.getByRole('button', { name: 'Copied!' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(COPIED_LABEL_MS - 1));
    expect(screen.getByRole('button', { name: 'Copied!' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole('button', { name: 'Copy to clipboard' })).toBeInTheDocument();
  });

  it('logs a failed copy and keeps its label', async () => {
    const failure = new Error('denied');
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async () => Promise.reject(failure) }, configurable: true });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    render(<Field initial="sk-abc" />);
    await userEvent.click(screen.getByRole('button', { name: 'Copy to clipboard' }));
    expect(warn).toHaveBeenCalledWith('[SecretInput] clipboard write failed:', failure);
    expect(screen.getByRole('button', { name: 'Copy to clipboard' })).toBeInTheDocument();
  });

  it('clears its timer when it goes away', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async () => undefined }, configurable: true });
    const { unmount } = render(<Field initial="sk-abc" />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copy to clipboard' })));
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../store/settingsStore';
import { resetSettings } from '../test/view';
import { ErrorBoundary } from './ErrorBoundary';

const fault = { on: true };
const VIEW_TEXT = 'the view';
function Fragile() {
  if (fault.on) throw new Error('view exploded: cannot read x');
  return <p>{VIEW_TEXT}</p>;
}

beforeEach(() => {
  resetSettings();
  fault.on = true;
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('the error screen', () => {
  it('replaces the interface, logs the error with its component stack, and shows the message', () => {
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('heading', { name: 'Something went wrong' })).toBeInTheDocument();
    expect(screen.getByText(/An unexpected error occurred/)).toBeInTheDocument();
    expect(screen.getByText('view exploded: cannot read x')).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('[ErrorBoundary]', expect.any(Error), expect.stringContaining('Fragile'));
  });

  it('reads the live language', () => {
    act(() => useSettingsStore.getState().setLanguage('nb'));
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('button', { name: 'Prøv igjen' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Noe gikk galt' })).toBeInTheDocument();
  });

  it('tries again: the same fault shows the screen again, a mended view renders', async () => {
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByRole('heading', { name: 'Something went wrong' })).toBeInTheDocument();
    fault.on = false;
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByText(VIEW_TEXT)).toBeInTheDocument();
  });

  it('reloads the page', async () => {
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload } as Location);
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    await userEvent.click(screen.getByRole('button', { name: 'Reload app' }));
    expect(reload).toHaveBeenCalled();
  });
});

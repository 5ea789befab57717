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
  it('replaces the interface, logs the error with its component stack, and keeps the message behind the details toggle', async () => {
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('heading', { name: 'Something went wrong' })).toBeInTheDocument();
    expect(screen.getByText(/An unexpected error occurred/)).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('[ErrorBoundary]', expect.any(Error), expect.stringContaining('Fragile'));
    // Only the translated texts until the user asks for the details.
    expect(screen.queryByText('view exploded: cannot read x')).toBeNull();
    const toggle = screen.getByRole('button', { name: 'Technical details' });
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByText('view exploded: cannot read x')).toBeInTheDocument();
    await userEvent.click(toggle);
    expect(screen.queryByText('view exploded: cannot read x')).toBeNull();
  });

  it('has no details toggle for an error without a message, and folds the details again after Try again', async () => {
    const Silent = () => {
      throw new Error('');
    };
    const { unmount } = render(
      <ErrorBoundary>
        <Silent />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('heading', { name: 'Something went wrong' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Technical details' })).toBeNull();
    unmount();

    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    await userEvent.click(screen.getByRole('button', { name: 'Technical details' }));
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByRole('button', { name: 'Technical details' })).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByText('view exploded: cannot read x')).toBeNull();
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
    expect(screen.getByRole('button', { name: 'Tekniske detaljer' })).toBeInTheDocument();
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

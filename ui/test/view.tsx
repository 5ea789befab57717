// Rendering a view as the user meets it: inside a router at an address, with
// the settings store back at its defaults, and the address it ends on.
import '@testing-library/jest-dom/vitest';
import { cleanup, render, type RenderResult } from '@testing-library/react';
import type { ReactElement } from 'react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { afterEach } from 'vitest';
import { settingsDefaults, type SettingsData, useSettingsStore } from '../store/settingsStore';

afterEach(() => cleanup());

/** The settings store at its defaults with these fields over them. */
export function resetSettings(patch: Partial<SettingsData> = {}): void {
  useSettingsStore.setState({ ...settingsDefaults(), ...patch });
}

export interface ViewResult extends RenderResult {
  /** The router's current path and query. */
  location(): string;
}

export function renderAt(path: string, ui: ReactElement): ViewResult {
  const where = { current: path };
  function Probe() {
    const l = useLocation();
    where.current = l.pathname + l.search + l.hash;
    return null;
  }
  const result = render(
    <MemoryRouter initialEntries={[path]}>
      {ui}
      <Probe />
    </MemoryRouter>,
  );
  return { ...result, location: () => where.current };
}

// The tabs of the settings page, chosen by the query parameter `tab`, and
// the two older tab names that only lead elsewhere.

export const SETTINGS_TABS = ['billing', 'appearance', 'models', 'profile', 'agent', 'notifications'] as const;

export type SettingsTab = (typeof SETTINGS_TABS)[number];

export const DEFAULT_SETTINGS_TAB: SettingsTab = 'billing';

export const isSettingsTab = (value: string | null): value is SettingsTab =>
  value !== null && (SETTINGS_TABS as readonly string[]).includes(value);

/** Where an older tab name leads, replacing the history entry; null for every other value. */
export function settingsTabRedirect(tab: string | null): string | null {
  if (tab === 'account') return '/profile';
  if (tab === 'api-mode') return '/settings/providers';
  return null;
}

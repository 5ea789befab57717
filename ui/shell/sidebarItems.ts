// The sidebar's entries and the rule that marks the current page's entry.
import type { TranslationKey } from '../i18n/translations';
import type { SidebarGroup } from '../store/settingsStore';

/** How an entry recognises the current page. */
export type ActiveRule =
  | { kind: 'path' }
  | { kind: 'prefix' }
  /** "/settings" with this `tab` in the query; a missing tab counts as "billing". */
  | { kind: 'settingsTab'; tab: string };

export interface SidebarEntry {
  id: string;
  labelKey: TranslationKey;
  to: string;
  active: ActiveRule;
}

export interface Place {
  pathname: string;
  search: string;
}

export const DEFAULT_SETTINGS_TAB = 'billing';

/** Whether the entry is the current page's. */
export function isEntryActive(entry: Pick<SidebarEntry, 'to' | 'active'>, place: Place): boolean {
  const path = entry.to.split('?')[0]!;
  switch (entry.active.kind) {
    case 'path':
      return place.pathname === path;
    case 'prefix':
      return place.pathname === path || place.pathname.startsWith(`${path}/`);
    case 'settingsTab': {
      if (place.pathname !== '/settings') return false;
      const tab = new URLSearchParams(place.search).get('tab') ?? DEFAULT_SETTINGS_TAB;
      return tab === entry.active.tab;
    }
  }
}

export const AGENT_SETTINGS_PATH = '/settings?tab=agent';

export const SIDEBAR_GROUP_ENTRIES: Readonly<Record<SidebarGroup, { headerKey: TranslationKey; entries: readonly SidebarEntry[] }>> = {
  tools: {
    headerKey: 'nav.groupTools',
    entries: [
      { id: 'chat', labelKey: 'nav.chat', to: '/chat', active: { kind: 'path' } },
      { id: 'lab', labelKey: 'nav.lab', to: '/lab', active: { kind: 'path' } },
      { id: 'knowledge', labelKey: 'knowledge.title', to: '/knowledge', active: { kind: 'path' } },
    ],
  },
  economy: {
    headerKey: 'nav.groupEconomy',
    entries: [
      { id: 'analytics', labelKey: 'nav.analytics', to: '/analytics', active: { kind: 'path' } },
      { id: 'credit-balance', labelKey: 'nav.creditBalance', to: '/credit-balance', active: { kind: 'path' } },
      { id: 'billing', labelKey: 'menu.settingsBilling', to: '/settings?tab=billing', active: { kind: 'settingsTab', tab: 'billing' } },
      { id: 'my-api-keys', labelKey: 'myApiKeys.title', to: '/my-api-keys', active: { kind: 'path' } },
      { id: 'providers', labelKey: 'menu.settingsProviders', to: '/settings/providers', active: { kind: 'prefix' } },
      { id: 'green-ai', labelKey: 'greenAi.title', to: '/green-ai', active: { kind: 'path' } },
    ],
  },
  reportsLogs: {
    headerKey: 'nav.groupReportsLogs',
    entries: [
      { id: 'reports', labelKey: 'nav.reports', to: '/reports', active: { kind: 'prefix' } },
      { id: 'logs', labelKey: 'nav.logs', to: '/logs', active: { kind: 'prefix' } },
      {
        id: 'appearance',
        labelKey: 'menu.settingsAppearance',
        to: '/settings?tab=appearance',
        active: { kind: 'settingsTab', tab: 'appearance' },
      },
    ],
  },
};

export const DASHBOARD_ENTRY: SidebarEntry = { id: 'dashboard', labelKey: 'nav.dashboard', to: '/dashboard', active: { kind: 'path' } };

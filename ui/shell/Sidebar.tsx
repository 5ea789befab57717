// The frame's navigation at the left: 192 px wide, 56 px collapsed. Its
// groups fold in the expanded sidebar; collapsed, it shows every entry as an
// icon whatever the groups' flags. Both flags persist in the settings store.
import {
  BadgeCheck,
  BarChart3,
  BookOpen,
  ChevronsDownUp,
  ChevronsUpDown,
  CreditCard,
  FileBarChart,
  FlaskConical,
  Handshake,
  KeyRound,
  LayoutDashboard,
  Leaf,
  ListTree,
  LogOut,
  type LucideIcon,
  MessageSquare,
  Palette,
  PanelLeftClose,
  PanelLeftOpen,
  Plug,
  Wallet,
} from 'lucide-react';
import { useLocation, useNavigate } from 'react-router-dom';
import { useRequestLogout } from '../hooks/useLogout';
import { useTranslation } from '../i18n/useTranslation';
import { SIDEBAR_GROUPS, useSettingsStore } from '../store/settingsStore';
import { OutboxBadge } from './banners/OutboxBadge';
import { useAgentEntry } from './useAgentEntry';
import { SidebarGroupHeader } from './SidebarGroupHeader';
import { SidebarNavItem } from './SidebarNavItem';
import { DASHBOARD_ENTRY, isEntryActive, SIDEBAR_GROUP_ENTRIES, type SidebarEntry } from './sidebarItems';
import { useCustomerType } from './useBillingFacts';

const ICONS: Record<string, LucideIcon> = {
  dashboard: LayoutDashboard,
  chat: MessageSquare,
  lab: FlaskConical,
  knowledge: BookOpen,
  analytics: BarChart3,
  'credit-balance': Wallet,
  billing: CreditCard,
  'my-api-keys': KeyRound,
  providers: Plug,
  'green-ai': Leaf,
  reports: FileBarChart,
  logs: ListTree,
  appearance: Palette,
};

export function Sidebar() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const place = useLocation();
  const collapsed = useSettingsStore((s) => s.sidebarCollapsed);
  const groupFlags = useSettingsStore((s) => s.sidebarGroupCollapsed);
  const toggleSidebar = useSettingsStore((s) => s.toggleSidebar);
  const toggleGroup = useSettingsStore((s) => s.toggleSidebarGroup);
  const setAllGroupsCollapsed = useSettingsStore((s) => s.setAllSidebarGroupsCollapsed);
  const requestLogout = useRequestLogout();
  const agent = useAgentEntry();
  const customerType = useCustomerType();
  const allCollapsed = SIDEBAR_GROUPS.every((g) => groupFlags[g] === true);

  const item = (entry: SidebarEntry) => (
    <SidebarNavItem
      key={entry.id}
      icon={ICONS[entry.id] ?? LayoutDashboard}
      label={t(entry.labelKey)}
      active={isEntryActive(entry, place)}
      collapsed={collapsed}
      onSelect={() => navigate(entry.to)}
    />
  );

  return (
    <nav
      aria-label={t('titleBar.mainNav')}
      data-testid="sidebar"
      data-collapsed={collapsed}
      className={`flex shrink-0 flex-col border-r border-orva-light-border bg-orva-light-surface transition-[width] duration-200 dark:border-orva-dark-border dark:bg-orva-dark-surface ${collapsed ? 'w-14' : 'w-48'}`}
    >
      <div className="custom-scroll flex min-h-0 flex-1 flex-col gap-0.5 overflow-x-hidden overflow-y-auto p-2">
        <SidebarNavItem
          icon={collapsed ? PanelLeftOpen : PanelLeftClose}
          label={t(collapsed ? 'sidebar.expand' : 'sidebar.collapse')}
          active={false}
          collapsed={collapsed}
          onSelect={toggleSidebar}
        />
        {item(DASHBOARD_ENTRY)}
        {!collapsed && (
          <SidebarNavItem
            icon={allCollapsed ? ChevronsUpDown : ChevronsDownUp}
            label={t(allCollapsed ? 'sidebar.expandAll' : 'sidebar.collapseAll')}
            active={false}
            collapsed={false}
            onSelect={() => setAllGroupsCollapsed(!allCollapsed)}
          />
        )}
        {SIDEBAR_GROUPS.map((group) => {
          const { headerKey, entries } = SIDEBAR_GROUP_ENTRIES[group];
          const groupCollapsed = groupFlags[group] === true;
          const shown = entries.filter((e) => e.id !== 'my-api-keys' || customerType === 'api');
          return (
            <div key={group} role="group" aria-label={t(headerKey)} className="flex flex-col gap-0.5">
              <SidebarGroupHeader
                label={t(headerKey)}
                groupCollapsed={groupCollapsed}
                sidebarCollapsed={collapsed}
                onToggle={() => toggleGroup(group)}
              />
              {(collapsed || !groupCollapsed) && shown.map(item)}
              {group === 'economy' && (collapsed || !groupCollapsed) && (
                <SidebarNavItem
                  icon={agent.approved ? BadgeCheck : Handshake}
                  label={t(agent.labelKey)}
                  active={agent.isActive(place)}
                  collapsed={collapsed}
                  onSelect={agent.open}
                />
              )}
            </div>
          );
        })}
      </div>
      <div className="flex flex-col gap-1 border-t border-orva-light-border p-2 dark:border-orva-dark-border">
        <OutboxBadge collapsed={collapsed} />
        <SidebarNavItem
          icon={LogOut}
          label={t('nav.logout')}
          active={false}
          collapsed={collapsed}
          tone="danger"
          onSelect={requestLogout}
        />
        {!collapsed && (
          <p className="truncate px-2.5 pt-1 text-[10px] text-orva-light-muted dark:text-orva-dark-muted">
            {t('common.copyright')}
          </p>
        )}
      </div>
    </nav>
  );
}

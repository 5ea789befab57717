// One navigation entry: its icon and, when the sidebar is expanded, its
// label, which is also its tooltip. The current page's entry carries the
// accent colour and a bar at its left edge. An entry keeps its height when
// the sidebar's list is taller than the window (the list scrolls instead),
// and a label too long for the sidebar's width takes a second line rather
// than being cut.
import type { LucideIcon } from 'lucide-react';

export interface SidebarNavItemProps {
  icon: LucideIcon;
  label: string;
  active: boolean;
  collapsed: boolean;
  onSelect: () => void;
  tone?: 'normal' | 'danger';
}

export function SidebarNavItem({ icon: Icon, label, active, collapsed, onSelect, tone = 'normal' }: SidebarNavItemProps) {
  const colours =
    tone === 'danger'
      ? 'text-orva-danger hover:bg-orva-danger/10'
      : active
        ? 'bg-orva-accent/10 text-orva-accent'
        : 'text-orva-light-muted hover:bg-black/5 hover:text-orva-light-text dark:text-orva-dark-muted dark:hover:bg-white/5 dark:hover:text-orva-dark-text';
  return (
    <button
      type="button"
      title={label}
      aria-label={collapsed ? label : undefined}
      aria-current={active ? 'page' : undefined}
      onClick={onSelect}
      className={`relative flex min-h-8 w-full items-center gap-2.5 rounded-md py-1 text-left text-sm leading-tight ${collapsed ? 'justify-center px-0' : 'px-2.5'} ${colours}`}
    >
      {active && <span aria-hidden className="absolute top-1 bottom-1 left-0 w-0.5 rounded-full bg-orva-accent" />}
      <Icon size={16} aria-hidden className="shrink-0" />
      {!collapsed && <span className="min-w-0 break-words">{label}</span>}
    </button>
  );
}

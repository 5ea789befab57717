// A group's header: in the expanded sidebar a small capitalised label that
// folds its group; in the collapsed sidebar only a thin divider. A label
// wider than the sidebar wraps rather than being cut.
import { ChevronDown, ChevronRight } from 'lucide-react';

export interface SidebarGroupHeaderProps {
  label: string;
  groupCollapsed: boolean;
  sidebarCollapsed: boolean;
  onToggle: () => void;
}

export function SidebarGroupHeader({ label, groupCollapsed, sidebarCollapsed, onToggle }: SidebarGroupHeaderProps) {
  if (sidebarCollapsed) {
    return <hr aria-hidden className="mx-3 my-2 border-orva-light-border dark:border-orva-dark-border" />;
  }
  const Chevron = groupCollapsed ? ChevronRight : ChevronDown;
  return (
    <button
      type="button"
      aria-expanded={!groupCollapsed}
      onClick={onToggle}
      className="mt-3 mb-1 flex w-full shrink-0 items-center gap-1 pr-1 pl-2.5 text-left text-[11px] font-semibold tracking-wide text-orva-light-muted uppercase hover:text-orva-light-text dark:text-orva-dark-muted dark:hover:text-orva-dark-text"
    >
      <Chevron size={12} aria-hidden className="shrink-0" />
      <span className="min-w-0 break-words">{label}</span>
    </button>
  );
}

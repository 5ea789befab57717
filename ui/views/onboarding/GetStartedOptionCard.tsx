// One payment choice on the get-started view: a button whose border, tint
// and icon take the option's accent when selected.
import type { LucideIcon } from 'lucide-react';

export type OptionAccent = 'success' | 'accent';

const SELECTED: Record<OptionAccent, { card: string; icon: string; badge: string }> = {
  success: { card: 'border-orva-success bg-orva-success/5', icon: 'text-orva-success', badge: 'bg-orva-success/15 text-orva-success' },
  accent: { card: 'border-orva-accent bg-orva-accent/5', icon: 'text-orva-accent', badge: 'bg-orva-accent/15 text-orva-accent' },
};

export interface GetStartedOptionCardProps {
  icon: LucideIcon;
  title: string;
  body: string;
  badge?: string;
  accent: OptionAccent;
  selected: boolean;
  onSelect: () => void;
}

export function GetStartedOptionCard({ icon: Icon, title, body, badge, accent, selected, onSelect }: GetStartedOptionCardProps) {
  const tone = SELECTED[accent];
  return (
    <button
      type="button"
      role="radio"
      aria-checked={selected}
      onClick={onSelect}
      className={`flex flex-1 flex-col gap-2 rounded-xl border-2 p-4 text-left transition-colors ${
        selected
          ? tone.card
          : 'border-orva-light-border hover:border-orva-accent/50 dark:border-orva-dark-border dark:hover:border-orva-accent/50'
      }`}
    >
      <div className="flex items-center gap-2">
        <Icon size={18} aria-hidden className={selected ? tone.icon : 'text-orva-light-muted dark:text-orva-dark-muted'} />
        <span className="text-sm font-semibold">{title}</span>
        {badge && <span className={`ml-auto rounded-full px-2 py-0.5 text-[11px] font-medium ${tone.badge}`}>{badge}</span>}
      </div>
      <p className="text-xs leading-relaxed text-orva-light-muted dark:text-orva-dark-muted">{body}</p>
    </button>
  );
}

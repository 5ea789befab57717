// One of the four impact figures: icon, label, the figure with its unit and
// a note on what it measures.
import type { LucideIcon } from 'lucide-react';

export interface GreenAiImpactCardProps {
  icon: LucideIcon;
  label: string;
  value: string;
  unit: string;
  note: string;
}

export function GreenAiImpactCard({ icon: Icon, label, value, unit, note }: GreenAiImpactCardProps) {
  return (
    <div
      role="group"
      aria-label={label}
      className="flex min-w-0 flex-col gap-1.5 rounded-xl border border-orva-light-border bg-orva-light-bg p-4 dark:border-orva-dark-border dark:bg-orva-dark-bg"
    >
      <span className="flex h-8 w-8 items-center justify-center rounded-lg bg-orva-success/10">
        <Icon size={18} aria-hidden className="text-orva-success" />
      </span>
      <span className="text-xs font-medium text-orva-light-muted dark:text-orva-dark-muted">{label}</span>
      <span className="font-mono text-2xl font-bold">
        {value}
        {unit && <span className="ml-1 text-sm font-normal text-orva-light-muted dark:text-orva-dark-muted">{unit}</span>}
      </span>
      <span className="text-[11px] leading-snug text-orva-light-muted dark:text-orva-dark-muted">{note}</span>
    </div>
  );
}

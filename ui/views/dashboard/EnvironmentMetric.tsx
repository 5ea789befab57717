// One tile of the footprint: an icon, the scaled figure with its unit, and
// what it measures.
import type { LucideIcon } from 'lucide-react';

export interface EnvironmentMetricProps {
  icon: LucideIcon;
  value: string;
  unit: string;
  label: string;
}

export function EnvironmentMetric({ icon: Icon, value, unit, label }: EnvironmentMetricProps) {
  return (
    <div
      role="group"
      aria-label={label}
      className="flex min-w-0 flex-col items-center gap-1 rounded-lg border border-orva-success/20 bg-orva-success/5 p-3 text-center"
    >
      <Icon size={18} aria-hidden className="text-orva-success" />
      <span className="font-mono text-base font-semibold">
        {value}
        <span className="ml-1 text-xs font-normal text-orva-light-muted dark:text-orva-dark-muted">{unit}</span>
      </span>
      <span className="text-[11px] leading-tight text-orva-light-muted dark:text-orva-dark-muted">{label}</span>
    </div>
  );
}

// One of the personal cards: icon, label, value and unit.
import type { LucideIcon } from 'lucide-react';

export function GreenAiMetricCard({ icon: Icon, label, value, unit }: { icon: LucideIcon; label: string; value: string; unit: string }) {
  return (
    <div role="group" aria-label={label} className="flex min-w-0 flex-col gap-1 rounded-lg border border-orva-success/25 bg-orva-success/5 p-3">
      <span className="inline-flex items-center gap-1.5 text-xs text-orva-light-muted dark:text-orva-dark-muted">
        <Icon size={14} aria-hidden className="text-orva-success" />
        {label}
      </span>
      <span className="font-mono text-lg font-semibold">
        {value}
        {unit && <span className="ml-1 text-xs font-normal text-orva-light-muted dark:text-orva-dark-muted">{unit}</span>}
      </span>
    </div>
  );
}

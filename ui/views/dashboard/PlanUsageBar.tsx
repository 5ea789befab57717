// One bar of the cost comparison: its label and figure above, a bar whose
// width is its share of the common maximum, and an optional note at its end.
export interface PlanUsageBarProps {
  label: string;
  valueText: string;
  widthPct: number;
  tone: 'danger' | 'success';
  /** Shown at the bar's end ("-70%"). */
  note?: string | null;
}

export function PlanUsageBar({ label, valueText, widthPct, tone, note }: PlanUsageBarProps) {
  const fill = tone === 'danger' ? 'bg-orva-danger' : 'bg-orva-success';
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex items-baseline justify-between gap-2 text-xs">
        <span className="font-medium">{label}</span>
        <span className="font-mono text-orva-light-muted dark:text-orva-dark-muted">{valueText}</span>
      </div>
      <div className="flex items-center gap-2">
        <div className="h-3 flex-1 overflow-hidden rounded-full bg-orva-light-border dark:bg-orva-dark-border">
          <div
            role="meter"
            aria-label={label}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(widthPct)}
            className={`h-full rounded-full ${fill}`}
            style={{ width: `${widthPct}%` }}
          />
        </div>
        {/* Both bars keep the note's room, so their tracks are equally long. */}
        <span className="w-12 shrink-0 text-right font-mono text-xs font-semibold text-orva-success">{note}</span>
      </div>
    </div>
  );
}

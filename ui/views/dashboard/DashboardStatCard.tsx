// A figure of the savings section with its label and, when given, a trend:
// an arrow up in the success colour from 0, down in the danger colour below.
import { ArrowDownRight, ArrowUpRight } from 'lucide-react';

export interface DashboardStatCardProps {
  value: string;
  label: string;
  /** A percentage; none hides the trend. */
  trend?: number | null;
}

export function DashboardStatCard({ value, label, trend }: DashboardStatCardProps) {
  const hasTrend = trend !== undefined && trend !== null;
  const up = hasTrend && trend >= 0;
  const trendText = hasTrend ? `${Math.abs(trend).toFixed(0)}%` : '';
  return (
    <div
      aria-label={label}
      role="group"
      className="flex min-w-0 flex-col gap-1 rounded-lg border border-orva-light-border bg-orva-light-bg p-3 dark:border-orva-dark-border dark:bg-orva-dark-bg"
    >
      <div className="flex items-baseline justify-between gap-2">
        <span className="truncate font-mono text-lg font-semibold">{value}</span>
        {hasTrend && (
          <span
            data-testid="trend"
            className={`inline-flex shrink-0 items-center text-xs font-medium ${up ? 'text-orva-success' : 'text-orva-danger'}`}
          >
            {up ? <ArrowUpRight size={14} aria-hidden /> : <ArrowDownRight size={14} aria-hidden />}
            {trendText}
          </span>
        )}
      </div>
      <span className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{label}</span>
    </div>
  );
}

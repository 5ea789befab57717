// The period selector of the climate, usage and compliance reports.
import { ChevronDown } from 'lucide-react';
import { useId } from 'react';
import type { ReportPeriod } from '../../lib/reports/period';

export interface ReportPeriodOption {
  value: ReportPeriod;
  label: string;
}

export function ReportPeriodSelect({
  label,
  options,
  value,
  onChange,
}: {
  /** Shown with ":" after it. */
  label: string;
  options: readonly ReportPeriodOption[];
  value: ReportPeriod;
  onChange: (period: ReportPeriod) => void;
}) {
  const id = useId();
  return (
    <div className="flex items-center gap-2 text-sm">
      <label htmlFor={id} className="text-orva-light-muted dark:text-orva-dark-muted">
        {label + ':'}
      </label>
      <div className="relative">
        <select
          id={id}
          data-testid="report-period"
          value={value}
          onChange={(e) => onChange(e.target.value as ReportPeriod)}
          className="appearance-none rounded-lg border border-orva-light-border bg-orva-light-bg py-1.5 pr-8 pl-3 text-sm focus-visible:outline-2 focus-visible:outline-orva-accent dark:border-orva-dark-border dark:bg-orva-dark-bg dark:[color-scheme:dark]"
        >
          {options.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
        <ChevronDown
          size={16}
          aria-hidden
          className="pointer-events-none absolute top-1/2 right-2 -translate-y-1/2 text-orva-light-muted dark:text-orva-dark-muted"
        />
      </div>
    </div>
  );
}

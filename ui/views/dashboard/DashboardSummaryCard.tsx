// One of the three cards at the top of the dashboard: a label, the figure,
// and optionally a second line and a footnote under it.
export interface DashboardSummaryCardProps {
  label: string;
  value: string;
  subLine?: string | null;
  footnote?: string | null;
  testId?: string;
}

export function DashboardSummaryCard({ label, value, subLine, footnote, testId }: DashboardSummaryCardProps) {
  return (
    <section
      data-testid={testId}
      aria-label={label}
      className="flex min-w-0 flex-col gap-1 rounded-xl border border-orva-light-border bg-orva-light-surface p-4 dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <h2 className="text-xs font-medium tracking-wide text-orva-light-muted uppercase dark:text-orva-dark-muted">{label}</h2>
      <p className="truncate font-mono text-2xl font-semibold">{value}</p>
      {subLine && <p className="font-mono text-xs text-orva-light-muted dark:text-orva-dark-muted">{subLine}</p>}
      {footnote && <p className="mt-1 text-xs leading-snug text-orva-light-muted dark:text-orva-dark-muted">{footnote}</p>}
    </section>
  );
}

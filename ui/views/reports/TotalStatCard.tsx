// A figure of the usage and climate reports' summaries: the value over its label.
export function TotalStatCard({ label, value }: { label: string; value: string }) {
  return (
    <div
      role="group"
      aria-label={label}
      className="flex min-w-0 flex-col gap-1 rounded-xl border border-orva-light-border bg-orva-light-surface p-4 dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <span className="truncate font-mono text-xl font-semibold">{value}</span>
      <span className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{label}</span>
    </div>
  );
}

// A figure of the compression report: its label over the value, the value
// in the success colour when it is a saving.
export function TrelmStatCard({ label, value, success = false }: { label: string; value: string; success?: boolean }) {
  return (
    <div
      role="group"
      aria-label={label}
      className="flex min-w-0 flex-col gap-1.5 rounded-lg border border-orva-light-border bg-orva-light-bg p-3 dark:border-orva-dark-border dark:bg-orva-dark-bg"
    >
      <span className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{label}</span>
      <span className={`truncate font-mono text-lg font-semibold ${success ? 'text-orva-success' : ''}`}>{value}</span>
    </div>
  );
}

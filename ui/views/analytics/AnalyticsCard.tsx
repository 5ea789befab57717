// One figure of the analytics view with its label and an optional note.
export interface AnalyticsCardProps {
  label: string;
  value: string;
  note?: string;
  tone?: 'plain' | 'success' | 'accent';
  /** The smaller cards of the second row. */
  small?: boolean;
}

const TONES = { plain: '', success: 'text-orva-success', accent: 'text-orva-accent' } as const;

export function AnalyticsCard({ label, value, note, tone = 'plain', small = false }: AnalyticsCardProps) {
  return (
    <section
      role="group"
      aria-label={label}
      className="flex min-w-0 flex-col gap-1 rounded-xl border border-orva-light-border bg-orva-light-surface p-4 dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <h2 className="text-xs font-medium tracking-wide text-orva-light-muted uppercase dark:text-orva-dark-muted">{label}</h2>
      <p className={`truncate font-mono font-semibold ${small ? 'text-lg' : 'text-2xl'} ${TONES[tone]}`}>{value}</p>
      {note && <p className="text-xs leading-snug text-orva-light-muted dark:text-orva-dark-muted">{note}</p>}
    </section>
  );
}

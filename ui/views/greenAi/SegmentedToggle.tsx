// Two or more options side by side, one of them chosen. It keeps its width
// beside a long heading: its labels never wrap.
export interface SegmentedOption<T extends string> {
  value: T;
  label: string;
}

export function SegmentedToggle<T extends string>({
  options,
  value,
  onChange,
  label,
}: {
  options: readonly SegmentedOption<T>[];
  value: T;
  onChange: (value: T) => void;
  label: string;
}) {
  return (
    <div
      role="radiogroup"
      aria-label={label}
      className="inline-flex shrink-0 rounded-lg border border-orva-light-border bg-orva-light-bg p-0.5 dark:border-orva-dark-border dark:bg-orva-dark-bg"
    >
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          role="radio"
          aria-checked={o.value === value}
          onClick={() => onChange(o.value)}
          className={`rounded-md px-3 py-1 text-xs font-medium whitespace-nowrap ${
            o.value === value ? 'bg-orva-success text-white' : 'text-orva-light-muted hover:text-orva-light-text dark:text-orva-dark-muted dark:hover:text-orva-dark-text'
          }`}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

// A search field with its icon; the clear button shows while it has text,
// when the caller gives it a label.
import { Search, X } from 'lucide-react';

export interface SearchFieldProps {
  value: string;
  onChange(value: string): void;
  /** The placeholder, which is also the field's accessible name. */
  placeholder: string;
  /** The clear button's accessible name; no button without it. */
  clearLabel?: string;
  testId?: string;
}

export function SearchField({ value, onChange, placeholder, clearLabel, testId }: SearchFieldProps) {
  return (
    <div className="flex items-center gap-2 rounded-lg border border-orva-light-border bg-orva-light-bg px-3 focus-within:border-orva-accent dark:border-orva-dark-border dark:bg-orva-dark-bg">
      <Search size={16} aria-hidden className="text-orva-light-muted dark:text-orva-dark-muted" />
      <input
        type="search"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        placeholder={placeholder}
        aria-label={placeholder}
        data-testid={testId}
        className="min-w-0 flex-1 bg-transparent py-2 text-sm text-orva-light-text outline-none placeholder:text-orva-light-muted dark:text-orva-dark-text dark:placeholder:text-orva-dark-muted"
      />
      {clearLabel && value && (
        <button
          type="button"
          aria-label={clearLabel}
          title={clearLabel}
          onClick={() => onChange('')}
          className="rounded p-1 text-orva-light-muted hover:text-orva-light-text dark:text-orva-dark-muted dark:hover:text-orva-dark-text"
        >
          <X size={14} aria-hidden />
        </button>
      )}
    </div>
  );
}

// A chip that filters a list by one category (the help centre's and the
// demo prompts'): filled in the accent colour while selected.
import type { ReactNode } from 'react';

export function FilterChip({ selected, onClick, children }: { selected: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      onClick={onClick}
      className={
        selected
          ? 'rounded-full border border-orva-accent fill-accent px-3 py-1 text-xs font-medium'
          : 'rounded-full border border-orva-light-border px-3 py-1 text-xs font-medium text-orva-light-muted hover:border-orva-accent hover:text-orva-accent dark:border-orva-dark-border dark:text-orva-dark-muted'
      }
    >
      {children}
    </button>
  );
}

// Class lists the providers and keys pages share, over the design tokens.

/** The view's scrolling area, the full width of the frame. */
export const scrollClass = 'custom-scroll h-full overflow-y-auto';
export const pageClass = 'mx-auto flex w-full max-w-5xl flex-col gap-5 p-6 text-orva-light-text dark:text-orva-dark-text';
export const cardClass =
  'rounded-xl border border-orva-light-border bg-orva-light-surface dark:border-orva-dark-border dark:bg-orva-dark-surface';
export const mutedClass = 'text-orva-light-muted dark:text-orva-dark-muted';
export const primaryButtonClass =
  'inline-flex items-center justify-center gap-2 rounded-lg fill-accent-button px-4 py-2 text-sm font-semibold ' +
  'focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent ' +
  'disabled:cursor-not-allowed disabled:opacity-50';
export const iconButtonClass =
  'inline-flex items-center gap-2 rounded-lg border border-orva-light-border px-3 py-1.5 text-sm text-orva-light-muted ' +
  'hover:text-orva-light-text focus-visible:outline-2 focus-visible:outline-orva-accent disabled:opacity-50 ' +
  'dark:border-orva-dark-border dark:text-orva-dark-muted dark:hover:text-orva-dark-text';

// Class lists the settings page's tabs and the profile page share, over the
// design tokens.

/** A tab's or the profile's scrolling area, the full width of the frame. */
export const scrollClass = 'custom-scroll h-full overflow-y-auto';
/** The column inside it: 24 px from the edges, at most 42 rem wide. */
export const columnClass = 'mx-auto flex w-full max-w-[42rem] flex-col gap-4 p-6 text-orva-light-text dark:text-orva-dark-text';
export const cardClass =
  'rounded-xl border border-orva-light-border bg-orva-light-surface p-5 dark:border-orva-dark-border dark:bg-orva-dark-surface';
export const mutedClass = 'text-orva-light-muted dark:text-orva-dark-muted';
export const headingClass = 'text-lg font-semibold text-orva-light-text dark:text-orva-dark-text';
export const labelClass = 'text-xs font-medium uppercase tracking-wide text-orva-light-muted dark:text-orva-dark-muted';
const focusRing = 'focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent';
export const primaryButtonClass =
  'inline-flex items-center justify-center gap-2 rounded-lg fill-accent-button px-4 py-2 text-sm font-semibold ' +
  `${focusRing} disabled:cursor-not-allowed disabled:opacity-50`;
export const outlineButtonClass =
  'inline-flex items-center justify-center gap-2 rounded-lg border border-orva-light-border px-4 py-2 text-sm ' +
  'text-orva-light-text hover:border-orva-accent hover:text-orva-accent dark:border-orva-dark-border dark:text-orva-dark-text ' +
  `${focusRing} disabled:cursor-not-allowed disabled:opacity-50`;
export const linkButtonClass =
  `inline-flex items-center gap-1.5 rounded text-sm font-medium text-orva-accent hover:underline ${focusRing}`;
/** A drop-down drawn by the page in both themes (with a chevron beside it), not by the toolkit. */
export const selectClass =
  'appearance-none rounded-lg border border-orva-light-border bg-orva-light-bg py-1.5 pr-8 pl-3 text-sm text-orva-light-text ' +
  `dark:border-orva-dark-border dark:bg-orva-dark-bg dark:text-orva-dark-text ${focusRing}`;
export const monoBoxClass =
  'rounded-lg border border-orva-light-border bg-orva-light-bg p-3 font-mono text-xs whitespace-pre-wrap [overflow-wrap:anywhere] ' +
  'text-orva-light-text dark:border-orva-dark-border dark:bg-orva-dark-bg dark:text-orva-dark-text';

/** One of several choices (theme, sync frequency): the current one in the accent colour. */
export const choiceClass = (active: boolean) =>
  `rounded-lg border px-3 py-1.5 text-sm ${focusRing} ` +
  (active
    ? 'border-orva-accent bg-orva-accent/10 font-medium text-orva-accent'
    : 'border-orva-light-border text-orva-light-muted hover:text-orva-light-text dark:border-orva-dark-border dark:text-orva-dark-muted dark:hover:text-orva-dark-text');

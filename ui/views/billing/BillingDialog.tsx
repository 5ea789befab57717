// The frame of the billing dialogs (buying credits, the refund): a modal
// panel over a dimmed, blurred backdrop, focused when it opens, with a close
// button in its corner. Each dialog says when Escape and a click outside
// close it (a running request may forbid either). A panel taller than the
// window scrolls inside it, so none of it is out of reach.
import { useEffect, useRef, type ReactNode } from 'react';
import { CloseButton } from '../shared/CloseButton';

export interface BillingDialogProps {
  /** The id of the element that names the dialog. */
  labelledBy: string;
  testId: string;
  backdropTestId: string;
  onClose(): void;
  escapeCloses: boolean;
  outsideCloses: boolean;
  /** The corner's close button (shown unless false). */
  closeButton?: boolean;
  busy?: boolean;
  /** Extra classes of the panel (its layout). */
  className?: string;
  /** Data attributes of the panel, for tests and styles. */
  data?: Record<`data-${string}`, string>;
  children: ReactNode;
}

export function BillingDialog({
  labelledBy,
  testId,
  backdropTestId,
  onClose,
  escapeCloses,
  outsideCloses,
  closeButton = true,
  busy = false,
  className = '',
  data = {},
  children,
}: BillingDialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    if (!escapeCloses) return undefined;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') closeRef.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [escapeCloses]);

  useEffect(() => {
    panel.current?.focus();
  }, []);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm"
      data-testid={backdropTestId}
      onClick={(e) => {
        if (e.target === e.currentTarget && outsideCloses) onClose();
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        aria-busy={busy}
        tabIndex={-1}
        data-testid={testId}
        {...data}
        className={`custom-scroll relative max-h-full w-full max-w-md overflow-y-auto rounded-2xl border border-orva-light-border bg-orva-light-surface p-6 text-orva-light-text shadow-2xl outline-none dark:border-orva-dark-border dark:bg-orva-dark-surface dark:text-orva-dark-text ${className}`}
      >
        {closeButton && (
          <CloseButton
            onClick={onClose}
            className="absolute top-4 right-4 text-orva-light-muted hover:text-orva-light-text dark:text-orva-dark-muted dark:hover:text-orva-dark-text"
          />
        )}
        {children}
      </div>
    </div>
  );
}

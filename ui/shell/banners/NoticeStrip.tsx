// The full-width strip every frame banner is drawn as: a tinted row with an
// icon, the message, its actions and an optional close button.
import { X } from 'lucide-react';
import type { ReactNode } from 'react';

export type NoticeTone = 'accent' | 'warning' | 'danger';

const TONES: Record<NoticeTone, string> = {
  accent: 'border-orva-accent/30 bg-orva-accent/10',
  warning: 'border-orva-warning/30 bg-orva-warning/10',
  danger: 'border-orva-danger/30 bg-orva-danger/10',
};

const ICON_TONES: Record<NoticeTone, string> = {
  accent: 'text-orva-accent',
  warning: 'text-orva-warning',
  danger: 'text-orva-danger',
};

export interface NoticeStripProps {
  tone: NoticeTone;
  icon: ReactNode;
  children: ReactNode;
  actions?: ReactNode;
  /** The close button's label; without it the strip has none. */
  closeLabel?: string;
  closeTooltip?: string;
  onClose?: () => void;
  testId?: string;
}

export function NoticeStrip({ tone, icon, children, actions, closeLabel, closeTooltip, onClose, testId }: NoticeStripProps) {
  return (
    <div
      role="status"
      data-testid={testId}
      className={`flex min-h-9 shrink-0 items-center gap-3 border-b px-4 py-1.5 text-sm ${TONES[tone]}`}
    >
      <span className={`shrink-0 ${ICON_TONES[tone]}`} aria-hidden>
        {icon}
      </span>
      <div className="min-w-0 flex-1">{children}</div>
      {actions && <div className="flex shrink-0 items-center gap-2">{actions}</div>}
      {onClose && closeLabel && (
        <button
          type="button"
          aria-label={closeLabel}
          title={closeTooltip ?? closeLabel}
          onClick={onClose}
          className="shrink-0 rounded p-1 text-orva-light-muted hover:bg-black/5 hover:text-orva-light-text dark:text-orva-dark-muted dark:hover:bg-white/10 dark:hover:text-orva-dark-text"
        >
          <X size={14} aria-hidden />
        </button>
      )}
    </div>
  );
}

/** A small action button inside a strip, in the strip's colour. */
export function StripButton({
  tone,
  onClick,
  title,
  children,
}: {
  tone: NoticeTone;
  onClick: () => void;
  title?: string;
  children: ReactNode;
}) {
  const fill: Record<NoticeTone, string> = {
    accent: 'fill-accent-button',
    warning: 'fill-warning hover:bg-orva-warning/85',
    danger: 'bg-orva-danger hover:bg-orva-danger/85 text-white',
  };
  return (
    <button type="button" title={title} onClick={onClick} className={`rounded px-2.5 py-1 text-xs font-medium ${fill[tone]}`}>
      {children}
    </button>
  );
}

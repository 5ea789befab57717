// A titled block of the green AI view, with an optional subtitle and a
// control at the right of its heading.
import type { ReactNode } from 'react';

export interface GreenAiSectionProps {
  title: string;
  subtitle?: string;
  aside?: ReactNode;
  children: ReactNode;
  testId?: string;
}

export function GreenAiSection({ title, subtitle, aside, children, testId }: GreenAiSectionProps) {
  return (
    <section
      data-testid={testId}
      aria-label={title}
      className="flex flex-col gap-3 rounded-xl border border-orva-light-border bg-orva-light-surface p-5 dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <div className="flex items-start justify-between gap-4">
        <div className="flex flex-col gap-0.5">
          <h2 className="text-sm font-semibold">{title}</h2>
          {subtitle && <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{subtitle}</p>}
        </div>
        {aside}
      </div>
      {children}
    </section>
  );
}

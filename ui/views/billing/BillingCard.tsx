// The frame of every card on the billing tab and the credit-balance page: a
// bordered surface with an optional small heading.
import type { ReactNode } from 'react';

export function BillingCard({
  title,
  testId,
  className = '',
  children,
}: {
  title?: string;
  testId?: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <section
      data-testid={testId}
      aria-label={title}
      className={`flex flex-col gap-3 rounded-xl border border-orva-light-border bg-orva-light-surface p-4 text-orva-light-text dark:border-orva-dark-border dark:bg-orva-dark-surface dark:text-orva-dark-text ${className}`}
    >
      {title && <h3 className="text-sm font-semibold">{title}</h3>}
      {children}
    </section>
  );
}

// A headed block of a report view.
import type { ReactNode } from 'react';

export function ReportSection({ title, children, testId }: { title: string; children: ReactNode; testId?: string }) {
  return (
    <section data-testid={testId} aria-label={title} className="flex flex-col gap-3">
      <h2 className="text-sm font-semibold tracking-wide text-orva-accent uppercase">{title}</h2>
      {children}
    </section>
  );
}

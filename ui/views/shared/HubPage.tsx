// A hub's page: its title and subtitle over its cards in two columns.
import type { ReactNode } from 'react';

export function HubPage({ testId, title, subtitle, children }: { testId: string; title: string; subtitle: string; children: ReactNode }) {
  return (
    <div data-testid={testId} className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex max-w-5xl flex-col gap-6 p-6">
        <header className="flex flex-col gap-1">
          <h1 className="text-xl font-semibold">{title}</h1>
          <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{subtitle}</p>
        </header>
        <nav aria-label={title} className="grid grid-cols-1 gap-4 sm:grid-cols-2">
          {children}
        </nav>
      </div>
    </div>
  );
}

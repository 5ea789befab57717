// The scrolling column of a content view: its title and introduction, an
// optional control row at the right of them, then the view's content.
import type { ReactNode } from 'react';

export interface ViewPageProps {
  testId: string;
  title: string;
  intro: string;
  /** Controls beside the title (an export button, say). */
  actions?: ReactNode;
  children?: ReactNode;
}

export function ViewPage({ testId, title, intro, actions, children }: ViewPageProps) {
  return (
    <div data-testid={testId} className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex max-w-6xl flex-col gap-5 p-6">
        <header className="flex flex-wrap items-start justify-between gap-4">
          <div className="flex max-w-3xl min-w-0 flex-col gap-1">
            <h1 className="text-xl font-semibold">{title}</h1>
            <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{intro}</p>
          </div>
          {actions && <div className="flex shrink-0 flex-wrap items-center gap-2">{actions}</div>}
        </header>
        {children}
      </div>
    </div>
  );
}

// A card of the reports and logs hubs: icon, title and description, leading
// to its view; a card marked as coming soon is disabled and carries a badge.
import type { LucideIcon } from 'lucide-react';
import { Link } from 'react-router-dom';

export interface HubCardProps {
  icon: LucideIcon;
  title: string;
  description: string;
  to: string;
  comingSoon?: boolean;
  /** The badge's text of a card that is coming soon. */
  comingSoonLabel: string;
}

const CARD =
  'flex h-full items-start gap-4 rounded-xl border border-orva-light-border bg-orva-light-surface p-5 text-left dark:border-orva-dark-border dark:bg-orva-dark-surface';

export function HubCard({ icon: Icon, title, description, to, comingSoon = false, comingSoonLabel }: HubCardProps) {
  const body = (
    <>
      <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-orva-accent/15 text-orva-accent">
        <Icon size={20} aria-hidden />
      </span>
      <span className="flex min-w-0 flex-col gap-1">
        <span className="flex flex-wrap items-center gap-2">
          <span className="font-semibold">{title}</span>
          {comingSoon && (
            <span className="rounded-full bg-orva-warning/15 px-2 py-0.5 text-xs font-medium text-orva-warning">{comingSoonLabel}</span>
          )}
        </span>
        <span className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{description}</span>
      </span>
    </>
  );
  if (comingSoon) {
    return (
      <div aria-disabled="true" data-testid="hub-card" className={`${CARD} cursor-not-allowed opacity-60`}>
        {body}
      </div>
    );
  }
  return (
    <Link
      to={to}
      data-testid="hub-card"
      className={`${CARD} transition-colors hover:border-orva-accent focus-visible:outline-2 focus-visible:outline-orva-accent`}
    >
      {body}
    </Link>
  );
}

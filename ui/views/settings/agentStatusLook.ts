// How each agent status looks in the agent panel and its profile line: the
// icon and the status colour.
import { BadgeCheck, CircleX, Clock, UserPlus, type LucideIcon } from 'lucide-react';
import type { AgentApplicationStatus } from '../../lib/settingsTypes';

export interface AgentStatusLook {
  Icon: LucideIcon;
  /** The status colour of the icon. */
  iconClass: string;
  /** The profile line's pill. */
  pillClass: string;
}

export const AGENT_STATUS_LOOKS: Readonly<Record<AgentApplicationStatus, AgentStatusLook>> = {
  approved: { Icon: BadgeCheck, iconClass: 'text-orva-success', pillClass: 'bg-orva-success/15 text-orva-success' },
  pending: { Icon: Clock, iconClass: 'text-orva-warning', pillClass: 'bg-orva-warning/15 text-orva-warning' },
  rejected: { Icon: CircleX, iconClass: 'text-orva-danger', pillClass: 'bg-orva-danger/15 text-orva-danger' },
  none: {
    Icon: UserPlus,
    iconClass: 'text-orva-accent',
    pillClass: 'bg-orva-light-border/60 text-orva-light-muted dark:bg-orva-dark-border dark:text-orva-dark-muted',
  },
};

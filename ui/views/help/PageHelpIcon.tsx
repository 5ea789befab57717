// A page-help entry's icon by name, 18 px in the accent colour unless told
// otherwise; a name the table does not know draws the information icon.
import { pageHelpIcon } from './helpIcons';

export function PageHelpIcon({ name, size = 18, className = '' }: { name: string; size?: number; className?: string }) {
  const Icon = pageHelpIcon(name);
  return <Icon size={size} aria-hidden data-icon={name} className={`shrink-0 text-orva-accent ${className}`} />;
}

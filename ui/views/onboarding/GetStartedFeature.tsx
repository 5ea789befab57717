// One line of what the user gets: a small accent icon beside its text.
import type { LucideIcon } from 'lucide-react';

export function GetStartedFeature({ icon: Icon, text }: { icon: LucideIcon; text: string }) {
  return (
    <li className="flex items-start gap-2 text-sm">
      <Icon size={14} aria-hidden className="mt-0.5 shrink-0 text-orva-accent" />
      <span>{text}</span>
    </li>
  );
}

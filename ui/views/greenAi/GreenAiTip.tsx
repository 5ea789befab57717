// One everyday equivalent of the savings.
import type { LucideIcon } from 'lucide-react';

export function GreenAiTip({ icon: Icon, text }: { icon: LucideIcon; text: string }) {
  return (
    <li className="flex items-center gap-3 rounded-lg border border-orva-light-border bg-orva-light-bg p-3 text-sm dark:border-orva-dark-border dark:bg-orva-dark-bg">
      <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-orva-success/10">
        <Icon size={16} aria-hidden className="text-orva-success" />
      </span>
      <span>{text}</span>
    </li>
  );
}

// One line of the methodology.
import { CheckCircle2 } from 'lucide-react';

export function GreenAiBullet({ text }: { text: string }) {
  return (
    <li className="flex items-start gap-2 text-xs leading-relaxed">
      <CheckCircle2 size={14} aria-hidden className="mt-0.5 shrink-0 text-orva-success" />
      <span>{text}</span>
    </li>
  );
}

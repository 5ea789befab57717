// A definition's icon: 16 pixels in the accent colour.
import { labTestIcon } from './labIcons';

export function LabTestIcon({ name }: { name: string }) {
  const Icon = labTestIcon(name);
  return <Icon size={16} aria-hidden className="shrink-0 text-orva-accent" />;
}

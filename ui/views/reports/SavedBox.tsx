// Where the last export was saved: the label, ": " and the path.
import { CheckCircle2 } from 'lucide-react';

export function SavedBox({ label, path }: { label: string; path: string }) {
  if (!path) return null;
  return (
    <p
      role="status"
      data-testid="saved-box"
      className="flex items-start gap-2 rounded-lg border border-orva-success/40 bg-orva-success/10 px-3 py-2 text-sm break-all text-orva-success"
    >
      <CheckCircle2 size={16} aria-hidden className="mt-0.5 shrink-0" />
      <span>{label + ': ' + path}</span>
    </p>
  );
}

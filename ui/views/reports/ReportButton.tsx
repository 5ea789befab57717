// The save button of a report: its label, or the busy label with a spinner.
import { FileDown, Loader2 } from 'lucide-react';

export function ReportButton({
  label,
  busyLabel,
  busy,
  disabled,
  onClick,
  testId = 'report-generate',
}: {
  label: string;
  /** Shown instead of the label while busy; without one the label stays. */
  busyLabel?: string;
  busy: boolean;
  disabled: boolean;
  onClick: () => void;
  testId?: string;
}) {
  const spinning = busy && busyLabel !== undefined;
  return (
    <button
      type="button"
      data-testid={testId}
      disabled={disabled}
      aria-busy={spinning || undefined}
      onClick={onClick}
      className="inline-flex items-center gap-2 rounded-lg fill-accent-button px-4 py-2 text-sm font-semibold whitespace-nowrap focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-50"
    >
      {spinning ? <Loader2 size={16} aria-hidden className="animate-spin" /> : <FileDown size={16} aria-hidden />}
      {spinning ? busyLabel : label}
    </button>
  );
}

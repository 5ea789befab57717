// A log's CSV export button.
import { Download } from 'lucide-react';

export function LogExportButton({ label, disabled, onClick }: { label: string; disabled: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      data-testid="log-export"
      disabled={disabled}
      onClick={onClick}
      className="inline-flex items-center gap-2 rounded-lg border border-orva-accent px-4 py-2 text-sm font-semibold whitespace-nowrap text-orva-accent hover:bg-orva-accent/10 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-50"
    >
      <Download size={16} aria-hidden />
      {label}
    </button>
  );
}

// The yearly energy of the simulator's traffic without and with compression
// as two plain bars, the first always full width.
import { formatInteger } from '../../lib/format';
import { COMPARISON_UNIT, type ComparisonBar } from './greenAiFigures';

export interface ComparisonBarsProps {
  without: ComparisonBar;
  with: ComparisonBar;
  withoutLabel: string;
  withLabel: string;
  locale: string;
}

function BarRow({ label, bar, fill, locale }: { label: string; bar: ComparisonBar; fill: string; locale: string }) {
  const text = `${formatInteger(bar.kwh, locale)} ${COMPARISON_UNIT}`;
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-baseline justify-between gap-2 text-xs">
        <span className="font-medium">{label}</span>
        <span className="font-mono text-orva-light-muted dark:text-orva-dark-muted">{text}</span>
      </div>
      <div className="h-4 overflow-hidden rounded-md bg-orva-light-border dark:bg-orva-dark-border">
        <div role="meter" aria-label={label} aria-valuetext={text} aria-valuenow={Math.round(bar.widthPct)} aria-valuemin={0} aria-valuemax={100} className={`h-full rounded-md ${fill}`} style={{ width: `${bar.widthPct}%` }} />
      </div>
    </div>
  );
}

export function ComparisonBars({ without, with: withBar, withoutLabel, withLabel, locale }: ComparisonBarsProps) {
  return (
    <div className="flex flex-col gap-3">
      <BarRow label={withoutLabel} bar={without} fill="bg-orva-danger" locale={locale} />
      <BarRow label={withLabel} bar={withBar} fill="bg-orva-success" locale={locale} />
    </div>
  );
}

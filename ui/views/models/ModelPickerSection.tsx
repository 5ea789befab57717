// One section of the model picker's open list: an optional heading and a row
// per model. A disabled row cannot be chosen; its tooltip says why.
import type { TranslationKey } from '../../i18n/translations';
import type { DisabledReason, DisplayableModel } from '../../lib/catalogModels';

const CHIP_KEYS: Record<DisabledReason, TranslationKey> = {
  'no-provider-key': 'chat.modelChipNoKey',
  'low-balance': 'chat.modelChipLowBalance',
  deprecated: 'chat.modelChipDeprecated',
  'not-allowed-for-customer-type': 'chat.modelChipNotAllowed',
};

/** Why a disabled model cannot be chosen, in the interface language. */
export function disabledTooltip(model: DisplayableModel, t: (key: TranslationKey) => string): string | undefined {
  switch (model.disabledReason) {
    case undefined:
      return undefined;
    case 'no-provider-key':
      return t('chat.modelDisabledNoKey').replace('{provider}', model.missingProvider || model.provider);
    case 'low-balance':
      return t('chat.modelDisabledLowBalance');
    case 'deprecated':
      return t('chat.modelDisabledDeprecated');
    case 'not-allowed-for-customer-type':
      return t('chat.modelDisabledNotAllowedForCustomerType').replace('{filteredBy}', model.filteredBy || '—');
  }
}

/** Each row's height in pixels, fixed: the open list renders only the rows near its visible part. */
export const PICKER_ROW_HEIGHT = 52;
/** A heading's height in pixels. */
export const PICKER_HEADING_HEIGHT = 28;

export interface ModelPickerSectionProps {
  /** The heading; empty for none. */
  label: string;
  models: readonly DisplayableModel[];
  selectedModelId: string;
  onSelect(model: DisplayableModel): void;
  formatCost(amountUsd: number): string;
  t(key: TranslationKey): string;
  /** The rows [start, end) to render; the others are stood in for by spacers of their height. All when absent. */
  rows?: { start: number; end: number };
}

export function ModelPickerSection({ label, models, selectedModelId, onSelect, formatCost, t, rows }: ModelPickerSectionProps) {
  const start = rows?.start ?? 0;
  const end = rows?.end ?? models.length;
  return (
    <section role="group" aria-label={label || undefined}>
      {label && (
        <h3
          style={{ height: PICKER_HEADING_HEIGHT }}
          className="flex items-end px-3 pb-1 text-[11px] font-semibold uppercase tracking-wide text-orva-light-muted dark:text-orva-dark-muted"
        >
          {label}
        </h3>
      )}
      <ul>
        {start > 0 && <li aria-hidden style={{ height: start * PICKER_ROW_HEIGHT }} />}
        {models.slice(start, end).map((m) => {
          const disabled = m.disabledReason !== undefined;
          const selected = m.id === selectedModelId;
          const detail = !disabled && m.tier ? `${m.provider} · ${m.tier}` : m.provider;
          const price = `${formatCost(m.inputPricePer1k)}/1K`;
          return (
            <li key={m.id}>
              <button
                type="button"
                aria-current={selected || undefined}
                aria-disabled={disabled || undefined}
                title={disabledTooltip(m, t)}
                data-testid={`model-row-${m.id}`}
                onClick={() => {
                  if (!disabled) onSelect(m);
                }}
                style={{ height: PICKER_ROW_HEIGHT }}
                className={
                  'flex w-full items-center gap-3 px-3 text-left text-sm focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-orva-accent ' +
                  (disabled
                    ? 'cursor-not-allowed opacity-50 '
                    : 'hover:bg-orva-light-bg dark:hover:bg-orva-dark-bg ') +
                  (selected ? 'text-orva-accent' : 'text-orva-light-text dark:text-orva-dark-text')
                }
              >
                <span className="min-w-0 flex-1">
                  <span className="block truncate font-medium">{m.name}</span>
                  <span className="block truncate text-xs text-orva-light-muted dark:text-orva-dark-muted">
                    {detail}
                  </span>
                </span>
                {m.disabledReason && (
                  <span className="shrink-0 rounded-full border border-orva-warning/30 bg-orva-warning/10 px-2 py-0.5 text-[11px] text-orva-warning">
                    {t(CHIP_KEYS[m.disabledReason])}
                  </span>
                )}
                <span className="shrink-0 font-mono text-xs text-orva-light-muted dark:text-orva-dark-muted">
                  {price}
                </span>
              </button>
            </li>
          );
        })}
        {end < models.length && <li aria-hidden style={{ height: (models.length - end) * PICKER_ROW_HEIGHT }} />}
      </ul>
    </section>
  );
}

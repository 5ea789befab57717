// A fixed worked example of how a charge is computed, in US dollars shown
// as money: it does not follow the account's own shares.
import { useCurrency } from '../../hooks/useCurrency';
import { useTranslation } from '../../i18n/useTranslation';
import { BillingCard } from './BillingCard';

const ACCENTS = { success: 'text-orva-success', accent: 'text-orva-accent' } as const;

/** One labelled amount; an indented row starts with "↳ ". */
function BillingRow({
  label,
  value,
  accent,
  bold = false,
  indent = false,
}: {
  label: string;
  value: string;
  accent?: keyof typeof ACCENTS;
  bold?: boolean;
  indent?: boolean;
}) {
  return (
    <div className={`flex items-baseline justify-between gap-3 text-sm ${bold ? 'font-semibold' : ''} ${indent ? 'pl-4' : ''}`}>
      <dt className={accent ? ACCENTS[accent] : bold ? '' : 'text-orva-light-muted dark:text-orva-dark-muted'}>{(indent ? '↳ ' : '') + label}</dt>
      <dd className={`font-mono ${accent ? ACCENTS[accent] : ''}`}>{value}</dd>
    </div>
  );
}

const EXAMPLE_USD = { guidance: 1, withOrva: 0.52, gross: 0.8, yourShare: 0.48, orvacoShare: 0.32, saved: 0.48 } as const;

export function SavingsFormulaCard() {
  const { t } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  return (
    <BillingCard title={t('billing.formula.title')} testId="savings-formula-card">
      <p className="text-xs leading-relaxed text-orva-light-muted dark:text-orva-dark-muted">{t('billing.formula.body')}</p>
      <div className="flex flex-col gap-2">
        <dl className="flex flex-col gap-1.5">
          <BillingRow label={t('billing.formula.guidancePriceLabel')} value={formatCostPrecise(EXAMPLE_USD.guidance)} />
          <BillingRow label={t('billing.formula.costWithOrvaLabel')} value={formatCostPrecise(EXAMPLE_USD.withOrva)} />
        </dl>
        <hr className="border-orva-light-border dark:border-orva-dark-border" />
        <dl className="flex flex-col gap-1.5">
          <BillingRow label={t('billing.formula.grossSavingsLabel')} value={formatCostPrecise(EXAMPLE_USD.gross)} accent="success" />
          <BillingRow label={t('billing.formula.yourShareLabel')} value={formatCostPrecise(EXAMPLE_USD.yourShare)} accent="success" indent />
          <BillingRow label={t('billing.formula.orvacoShareLabel')} value={formatCostPrecise(EXAMPLE_USD.orvacoShare)} accent="accent" indent />
        </dl>
        <hr className="border-orva-light-border dark:border-orva-dark-border" />
        <dl>
          <BillingRow label={t('billing.formula.youSavedLabel')} value={formatCostPrecise(EXAMPLE_USD.saved)} bold />
        </dl>
      </div>
    </BillingCard>
  );
}

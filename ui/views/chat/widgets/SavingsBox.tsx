// What a reply cost and saved: a summary with the price tier, and a toggle
// that opens the detail lines. Replies stored before the proxy reported the
// split show the older with/without comparison instead.
import { useState, type ReactNode } from 'react';
import { useTranslation } from '../../../i18n/useTranslation';
import { formattingLocale } from '../../../i18n/locale';
import { formatInteger } from '../../../lib/format';
import type { Message } from '../../../lib/chatTypes';
import { useCurrency } from '../../../hooks/useCurrency';
import { hasCurrentSavings, makeCostComparison, TONE_CLASSES, tierTone } from './savingsFigures';
import { MARKS } from './marks';

export type SavingsBoxProps = Pick<
  Message,
  | 'customerCharge'
  | 'grossSavings'
  | 'customerSavings'
  | 'orvacoProfit'
  | 'listpriceUsd'
  | 'enterpriseDiscountPctApplied'
  | 'tokensSaved'
  | 'tokensSavedCustomer'
  | 'tokensSavedOrvaco'
  | 'customerType'
  | 'bonusBurn'
  | 'balanceAfter'
  | 'tier'
  | 'costWithOrva'
  | 'costWithoutOrva'
>;

const above0 = (v: number | undefined | null): v is number => typeof v === 'number' && v > 0;

function Line({ label, children, testId }: { label: string; children: ReactNode; testId: string }) {
  return (
    <div className="flex items-center justify-between gap-3" data-testid={testId}>
      <span>{label}</span>
      <span className="text-right font-medium text-orva-light-text dark:text-orva-dark-text">{children}</span>
    </div>
  );
}

export function SavingsBox(props: SavingsBoxProps) {
  const { t, language } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const [open, setOpen] = useState(false);
  const locale = formattingLocale(language);

  let summary: { label: string; amount: string };
  let details: ReactNode;
  if (hasCurrentSavings(props)) {
    const isApi = props.customerType === 'api';
    const charge = props.customerCharge ?? 0;
    summary = isApi
      ? { label: t('chat.yourSavings'), amount: formatCostPrecise(props.customerSavings ?? 0) }
      : { label: t('chat.customerCharge'), amount: formatCostPrecise(charge) };
    details = (
      <>
        {above0(props.listpriceUsd) && (
          <Line label={t('chat.listpriceLabel')} testId="savings-listprice">
            {above0(props.enterpriseDiscountPctApplied) && (
              <span className={`mr-1.5 rounded px-1 ${TONE_CLASSES.accent2}`} title={t('chat.enterpriseDiscountTooltip')} data-testid="savings-discount">
                {MARKS.enterprise + props.enterpriseDiscountPctApplied.toFixed(0) + MARKS.percent}
              </span>
            )}
            {formatCostPrecise(props.listpriceUsd)}
          </Line>
        )}
        {above0(props.tokensSaved) && above0(props.tokensSavedCustomer) && (
          <Line label={t('chat.tokensSavedSplit')} testId="savings-tokens">
            {formatInteger(props.tokensSavedCustomer, locale) + ' ' + MARKS.slash + ' ' + formatInteger(props.tokensSavedOrvaco ?? 0, locale)}
          </Line>
        )}
        {above0(props.grossSavings) && (
          <Line label={t('chat.grossSavings')} testId="savings-gross">
            {formatCostPrecise(props.grossSavings)}
          </Line>
        )}
        {above0(props.customerSavings) && (
          <Line label={t('chat.yourSavings')} testId="savings-customer">
            {formatCostPrecise(props.customerSavings)}
          </Line>
        )}
        {above0(props.orvacoProfit) && (
          <Line label={t('chat.orvacoShareAccrued')} testId="savings-orvaco">
            {formatCostPrecise(props.orvacoProfit)}
          </Line>
        )}
        <hr className="my-1 border-orva-light-border dark:border-orva-dark-border" />
        <Line label={t('chat.customerCharge')} testId="savings-charge">
          {isApi ? t('chat.apiPaidProviderDirect') : formatCostPrecise(charge)}
        </Line>
        {!isApi && above0(props.bonusBurn) && (
          <>
            <Line label={t('chat.bonusCovered')} testId="savings-bonus">
              {MARKS.minus + formatCostPrecise(props.bonusBurn)}
            </Line>
            <Line label={t('chat.debitedFromBalance')} testId="savings-debited">
              {formatCostPrecise(Math.max(0, charge - props.bonusBurn))}
            </Line>
          </>
        )}
        {isApi && above0(props.orvacoProfit) && <p data-testid="savings-invoice-note">{t('chat.apiAccruesToInvoice')}</p>}
        {!isApi && typeof props.balanceAfter === 'number' && (
          <Line label={t('chat.balanceAfter')} testId="savings-balance">
            {formatCostPrecise(props.balanceAfter)}
          </Line>
        )}
      </>
    );
  } else if (props.costWithOrva !== undefined || props.costWithoutOrva !== undefined) {
    const { costWithOrva, costWithoutOrva, saving } = makeCostComparison(props.costWithOrva ?? 0, props.costWithoutOrva ?? 0);
    if (saving === 0) return null;
    summary = { label: t('chat.youSaved'), amount: formatCostPrecise(saving) };
    details = (
      <>
        <Line label={t('chat.costWithoutOrva')} testId="savings-without">{formatCostPrecise(costWithoutOrva)}</Line>
        <Line label={t('chat.costWithOrva')} testId="savings-with">{formatCostPrecise(costWithOrva)}</Line>
        <Line label={t('chat.grossSavings')} testId="savings-gross">{formatCostPrecise(saving)}</Line>
      </>
    );
  } else {
    return null;
  }

  return (
    <div className="rounded-md border border-orva-light-border px-2 py-1.5 text-xs text-orva-light-muted dark:border-orva-dark-border dark:text-orva-dark-muted" data-testid="savings-box">
      <button type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)} className="flex w-full items-center gap-2 text-left" data-testid="savings-toggle">
        <span>{summary.label}</span>
        <span className="font-medium text-orva-success" data-testid="savings-summary">{summary.amount}</span>
        {props.tier && (
          <span className={`rounded px-1.5 py-0.5 text-[10px] uppercase ${TONE_CLASSES[tierTone(props.tier)]}`} data-testid="savings-tier" data-tone={tierTone(props.tier)}>
            {props.tier}
          </span>
        )}
        <span className="ml-auto" aria-hidden="true">{open ? '▴' : '▾'}</span>
      </button>
      {open && <div className="mt-1.5 space-y-0.5" data-testid="savings-details">{details}</div>}
    </div>
  );
}

// The refund of the purchased balance not yet spent: a button while there is
// something refundable, and its dialog, which moves confirm → processing →
// success or error and closes on its close buttons, a click outside and
// Escape, but not while the request runs. The server decides the amount. A
// failure changes nothing; after a success the balance comes from the
// profile, else from the old one less what was refunded.
import { CheckCircle2, Loader2, RotateCcw, Undo2, XCircle } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import { fetchProfile } from '../../lib/accountProfile';
import { refundableUsd, requestRefund, type RefundFailureCode, type RefundResult } from '../../lib/billing/refund';
import { formatDialogMoney } from '../../lib/checkout';
import { useSettingsStore } from '../../store/settingsStore';
import { BillingDialog } from './BillingDialog';

type Step = 'closed' | 'confirm' | 'processing' | 'success' | 'error';

const FAILURE_TITLES: Partial<Record<RefundFailureCode, TranslationKey>> = {
  expired: 'billing.refund.errorExpired',
  used: 'billing.refund.errorUsed',
  endpoint_missing: 'billing.refund.error',
};

function failureTitle(result: Extract<RefundResult, { ok: false }>, t: (key: TranslationKey) => string): string {
  const key = FAILURE_TITLES[result.code];
  if (key) return t(key);
  return result.message || t('billing.refund.error');
}

const buttonBase =
  'inline-flex items-center justify-center gap-2 rounded-lg px-4 py-2 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent';
const secondaryButton = `${buttonBase} border border-orva-light-border hover:bg-orva-light-bg dark:border-orva-dark-border dark:hover:bg-orva-dark-bg`;
const primaryButton = `${buttonBase} fill-accent-button font-semibold`;

export function RefundDialog() {
  const { t } = useTranslation();
  const balance = useSettingsStore((s) => s.creditBalance);
  const bonus = useSettingsStore((s) => s.bonusRemainingUsd);
  const setCreditBalance = useSettingsStore((s) => s.setCreditBalance);
  const [step, setStep] = useState<Step>('closed');
  // The failed answer itself, so its title follows the interface language.
  const [failure, setFailure] = useState<Extract<RefundResult, { ok: false }> | null>(null);
  const [refundedUsd, setRefundedUsd] = useState(0);
  const alive = useRef(true);
  const refundable = refundableUsd(balance, bonus);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const close = () => {
    setStep('closed');
    setFailure(null);
  };
  const processing = step === 'processing';

  const confirm = async () => {
    setStep('processing');
    setFailure(null);
    const before = useSettingsStore.getState().creditBalance;
    const result = await requestRefund();
    if (result.ok) {
      const profile = await fetchProfile().catch(() => null);
      setCreditBalance(profile ? profile.creditBalance : Math.max(0, before - result.amountUsd));
      if (!alive.current) return;
      setRefundedUsd(result.amountUsd);
      setStep('success');
    } else {
      if (!alive.current) return;
      setFailure(result);
      setStep('error');
    }
  };

  return (
    <>
      {refundable > 0 && (
        <button type="button" className={secondaryButton} onClick={() => setStep('confirm')} data-testid="refund-button">
          <Undo2 size={14} aria-hidden />
          {t('billing.refund.button')}
        </button>
      )}
      {step !== 'closed' && (
        <BillingDialog
          labelledBy="refund-title"
          testId="refund-dialog"
          backdropTestId="refund-backdrop"
          onClose={close}
          escapeCloses={!processing}
          outsideCloses={!processing}
          closeButton={!processing}
          busy={processing}
          className="flex flex-col gap-4"
          data={{ 'data-step': step }}
        >
          {step === 'confirm' && (
            <>
              <header className="flex items-start gap-3 pr-8">
                <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-orva-accent/15 text-orva-accent">
                  <RotateCcw size={20} aria-hidden />
                </span>
                <h2 id="refund-title" className="pt-2 text-lg font-semibold">
                  {t('billing.refund.confirmTitle')}
                </h2>
              </header>
              <p className="text-sm leading-relaxed text-orva-light-muted dark:text-orva-dark-muted" data-testid="refund-confirm-body">
                {t('billing.refund.confirmBody').replace('${amount}', formatDialogMoney(refundable))}
              </p>
              <div className="flex justify-end gap-2">
                <button type="button" className={secondaryButton} onClick={close}>
                  {t('billing.refund.confirmNo')}
                </button>
                <button type="button" className={primaryButton} onClick={() => void confirm()}>
                  {t('billing.refund.confirmYes')}
                </button>
              </div>
            </>
          )}

          {processing && (
            <div className="flex items-center gap-3 py-4" role="status">
              <Loader2 size={20} aria-hidden className="shrink-0 animate-spin text-orva-accent" />
              <h2 id="refund-title" className="text-base font-semibold">
                {t('billing.refund.processing')}
              </h2>
            </div>
          )}

          {(step === 'success' || step === 'error') && (
            <>
              <header className="flex items-start gap-3 pr-8">
                <span
                  className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-full ${
                    step === 'success' ? 'bg-orva-success/15 text-orva-success' : 'bg-orva-danger/15 text-orva-danger'
                  }`}
                >
                  {step === 'success' ? <CheckCircle2 size={20} aria-hidden /> : <XCircle size={20} aria-hidden />}
                </span>
                <div className="flex flex-col gap-1 pt-2">
                  <h2 id="refund-title" className="text-base font-semibold" data-testid="refund-result">
                    {failure ? failureTitle(failure, t) : t('billing.refund.success')}
                  </h2>
                  {step === 'success' && refundedUsd > 0 && (
                    <p className="font-mono text-lg font-semibold text-orva-success" data-testid="refund-amount">
                      {formatDialogMoney(refundedUsd)}
                    </p>
                  )}
                </div>
              </header>
              <div className="flex justify-end">
                <button type="button" className={secondaryButton} onClick={close}>
                  {t('common.close')}
                </button>
              </div>
            </>
          )}
        </BillingDialog>
      )}
    </>
  );
}

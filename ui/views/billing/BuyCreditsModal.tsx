// The buy-credits dialog: a preset or custom amount, checked against the
// account's minimum and the fixed maximum, then OrvaCo's web checkout in the
// system browser. Shown while the settings store's flag is on; the frame
// keeps it mounted, so the chosen preset survives a close.
import { AlertTriangle, CreditCard, Loader2, Sparkles } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { useBillingSettings } from '../../hooks/useBillingSettings';
import {
  BUY_CREDITS_PRESETS_USD,
  checkAmount,
  createCheckout,
  DEFAULT_PRESET_USD,
  formatDialogMoney,
  balanceTone,
  MAX_CREDIT_PURCHASE_USD,
  type AmountFault,
  type BalanceTone,
} from '../../lib/checkout';
import { openExternalUrl, openOrvacoUserLink, ORVACO_PATHS } from '../../lib/urls';
import { useSettingsStore } from '../../store/settingsStore';
import { BillingDialog } from './BillingDialog';

type Step = 'picker' | 'processing' | 'error';

const BALANCE_CLASSES: Record<BalanceTone, string> = {
  critical: 'text-orva-danger',
  low: 'text-orva-warning',
  plain: 'text-orva-light-text dark:text-orva-dark-text',
};

const presetClass = (active: boolean) =>
  'rounded-lg border px-3 py-2 font-mono text-sm focus-visible:outline-2 focus-visible:outline-orva-accent disabled:opacity-50 ' +
  (active
    ? 'border-orva-accent bg-orva-accent/10 text-orva-accent'
    : 'border-orva-light-border text-orva-light-text hover:border-orva-accent dark:border-orva-dark-border dark:text-orva-dark-text');

export function BuyCreditsModal() {
  const { t } = useTranslation();
  const open = useSettingsStore((s) => s.showBuyCreditsModal);
  const reason = useSettingsStore((s) => s.buyCreditsReason);
  const balance = useSettingsStore((s) => s.creditBalance);
  const firstPurchaseAt = useSettingsStore((s) => s.firstPurchaseAt);
  const setShow = useSettingsStore((s) => s.setShowBuyCreditsModal);
  const billing = useBillingSettings();

  const [step, setStep] = useState<Step>('picker');
  const [preset, setPreset] = useState<number>(DEFAULT_PRESET_USD);
  const [custom, setCustom] = useState('');
  const [error, setError] = useState('');
  // Raised by every close: a request begun before it still opens its
  // checkout when it succeeds, but neither closes a dialog opened since nor
  // shows its failure there.
  const session = useRef(0);

  const close = () => {
    session.current++;
    setShow(false);
    setStep('picker');
    setCustom('');
    setError('');
  };
  if (!open) return null;

  const minimum = billing.minCreditPurchaseUsd;
  const { amount, fault } = checkAmount(custom, preset, minimum);
  const processing = step === 'processing';
  const canCheckout = amount !== null && fault === null && !processing;
  const warnings: Record<AmountFault, string> = {
    nonPositive: t('buyCredits.nonPositiveWarn'),
    overMax: t('buyCredits.maxWarn').replace('${amount}', formatDialogMoney(MAX_CREDIT_PURCHASE_USD)),
    underMin: t('buyCredits.minWarn').replace('${amount}', formatDialogMoney(minimum)),
  };
  const tone = balanceTone(balance, reason, billing.lowBalanceCriticalUsd, billing.lowBalanceWarnUsd);
  const lowBalance = reason === 'lowBalance';

  const checkout = async () => {
    if (!canCheckout || amount === null) return;
    const mine = session.current;
    setStep('processing');
    setError('');
    const result = await createCheckout(amount);
    const current = mine === session.current;
    if (result.ok) {
      await openExternalUrl(result.url);
      if (current) close();
    } else if (result.code === 'endpoint_missing') {
      await openOrvacoUserLink(ORVACO_PATHS.billing);
      if (current) close();
    } else if (current) {
      setError(result.message || t('buyCredits.error'));
      setStep('error');
    }
  };

  return (
    <BillingDialog
      labelledBy="buy-credits-title"
      testId="buy-credits-modal"
      backdropTestId="buy-credits-backdrop"
      onClose={close}
      escapeCloses={!processing}
      outsideCloses
    >
      <header className="flex items-start gap-3 pr-8">
        <span
          className={
            'flex h-10 w-10 shrink-0 items-center justify-center rounded-full ' +
            (lowBalance ? 'bg-orva-warning/15 text-orva-warning' : 'bg-orva-accent/15 text-orva-accent')
          }
        >
          {lowBalance ? <AlertTriangle size={20} aria-hidden data-testid="buy-credits-warning-icon" /> : <CreditCard size={20} aria-hidden />}
        </span>
        <div>
          <h2 id="buy-credits-title" className="text-lg font-semibold">
            {t('buyCredits.title')}
          </h2>
          <p className="mt-0.5 text-sm text-orva-light-muted dark:text-orva-dark-muted">
            {t(lowBalance ? 'buyCredits.subtitleLowBalance' : 'buyCredits.subtitleNeutral')}
          </p>
        </div>
      </header>

      <div className="mt-5">
        <div className="text-xs uppercase tracking-wide text-orva-light-muted dark:text-orva-dark-muted">{t('settings.creditBalance')}</div>
        <div className={`font-mono text-3xl font-semibold ${BALANCE_CLASSES[tone]}`} data-testid="buy-credits-balance" data-tone={tone}>
          {formatDialogMoney(balance)}
        </div>
      </div>

      {firstPurchaseAt === null && balance > 0 && (
        <p className="mt-3 rounded-lg border border-orva-accent/30 bg-orva-accent/10 p-3 text-xs" data-testid="buy-credits-bonus-note">
          {t('buyCredits.loseBonusWarning').replace('{amount}', formatDialogMoney(balance))}
        </p>
      )}

      <fieldset className="mt-5" disabled={processing}>
        <legend className="mb-2 text-sm font-medium">{t('buyCredits.selectAmount')}</legend>
        <div className="grid grid-cols-5 gap-2">
          {BUY_CREDITS_PRESETS_USD.map((p) => {
            const label = `$${p}`;
            return (
              <button
                key={p}
                type="button"
                aria-pressed={custom.trim() === '' && preset === p}
                className={presetClass(custom.trim() === '' && preset === p)}
                onClick={() => {
                  setPreset(p);
                  setCustom('');
                }}
              >
                {label}
              </button>
            );
          })}
        </div>
        <label className="mt-4 block text-sm font-medium" htmlFor="buy-credits-custom">
          {t('buyCredits.customLabel')}
        </label>
        <input
          id="buy-credits-custom"
          inputMode="decimal"
          value={custom}
          onChange={(e) => setCustom(e.target.value)}
          placeholder={t('buyCredits.customPlaceholder')}
          className="mt-1 w-full rounded-lg border border-orva-light-border bg-orva-light-bg px-3 py-2 font-mono text-sm outline-none placeholder:font-sans placeholder:text-orva-light-muted focus:border-orva-accent dark:border-orva-dark-border dark:bg-orva-dark-bg dark:placeholder:text-orva-dark-muted"
        />
        {fault && (
          <p className="mt-1 text-xs text-orva-warning" data-testid="buy-credits-warning">
            {warnings[fault]}
          </p>
        )}
      </fieldset>

      <div className="mt-4 flex gap-2 rounded-lg bg-orva-light-bg p-3 text-xs dark:bg-orva-dark-bg">
        <Sparkles size={14} aria-hidden className="mt-0.5 shrink-0 text-orva-accent" />
        <div>
          <div className="font-semibold">{t('chat.creditsStretchHeader')}</div>
          <p className="mt-0.5 text-orva-light-muted dark:text-orva-dark-muted">{t('chat.creditsStretchBody')}</p>
        </div>
      </div>

      {step === 'error' && (
        <p role="alert" className="mt-4 text-sm text-orva-danger" data-testid="buy-credits-error">
          {error}
        </p>
      )}

      <div className="mt-6 flex justify-end gap-2">
        <button
          type="button"
          onClick={close}
          disabled={processing}
          className="rounded-lg border border-orva-light-border px-4 py-2 text-sm hover:bg-orva-light-bg focus-visible:outline-2 focus-visible:outline-orva-accent disabled:opacity-50 dark:border-orva-dark-border dark:hover:bg-orva-dark-bg"
        >
          {t('buyCredits.cancel')}
        </button>
        <button
          type="button"
          onClick={() => void checkout()}
          disabled={!canCheckout}
          className="inline-flex items-center gap-2 rounded-lg fill-accent-button px-4 py-2 text-sm font-semibold focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-50"
        >
          {processing && <Loader2 size={14} aria-hidden className="animate-spin" />}
          {t(processing ? 'buyCredits.processing' : 'buyCredits.openCheckout')}
        </button>
      </div>
    </BillingDialog>
  );
}

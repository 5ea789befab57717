// The automatic top-up card: the server's switch with the trigger and the
// amount, and the button that flips it. Hidden when the server gives no
// state. A failed save shows its text and keeps the old state; a failure
// worth retrying has been queued by `saveAutoTopup` meanwhile.
import { Check, Loader2, RefreshCw } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useBillingSettings } from '../../hooks/useBillingSettings';
import { useCurrency } from '../../hooks/useCurrency';
import { useTranslation } from '../../i18n/useTranslation';
import { autoTopupFailureText, fetchAutoTopup, saveAutoTopup, type AutoTopupState, type SaveAutoTopupResult } from '../../lib/billing/autoTopup';
import { BillingCard } from './BillingCard';
import { BillingFigure } from './BillingFigure';

/** A save that rejected counts as no connection. */
const REJECTED: SaveAutoTopupResult = { ok: false, status: 0, error: 'network' };

export function AutoTopupSettings() {
  const { t } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const billing = useBillingSettings();
  const [state, setState] = useState<AutoTopupState | null>(null);
  const [hidden, setHidden] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  // The failed save itself, so its text follows the interface language.
  const [failure, setFailure] = useState<SaveAutoTopupResult | null>(null);
  const alive = useRef(true);
  const defaultTrigger = useRef(billing.autotopupTriggerUsd);
  defaultTrigger.current = billing.autotopupTriggerUsd;

  useEffect(() => {
    alive.current = true;
    fetchAutoTopup().then(
      (s) => {
        if (!alive.current) return;
        if (s === null) {
          setHidden(true);
          return;
        }
        if (s.triggerUsd <= 0) {
          console.warn(
            `[AutoTopupSettings] VM1 returned non-positive triggerUsd=${String(s.triggerUsd)}; using billing-settings default ${String(defaultTrigger.current)}`,
          );
        }
        setState(s);
      },
      () => {
        if (alive.current) setHidden(true);
      },
    );
    return () => {
      alive.current = false;
    };
  }, []);

  if (hidden) return null;

  const trigger = state && state.triggerUsd > 0 ? state.triggerUsd : billing.autotopupTriggerUsd;
  const amount = billing.autotopupAmountUsd;
  const enabled = state?.enabled ?? false;

  const toggle = async () => {
    if (!state || saving) return;
    const next = !state.enabled;
    setSaving(true);
    setSaved(false);
    setFailure(null);
    const result = await saveAutoTopup(next).catch(() => REJECTED);
    if (!alive.current) return;
    if (result.ok) {
      setState({ ...state, enabled: next });
      setSaved(true);
    } else {
      setFailure(result);
    }
    setSaving(false);
  };

  return (
    <BillingCard testId="autotopup-card">
      <div className="flex items-center gap-2">
        <RefreshCw size={16} aria-hidden className="shrink-0 text-orva-accent" />
        <h3 className="text-sm font-semibold">{t('billing.autoTopup.title')}</h3>
        {state && (
          <span
            data-testid="autotopup-status"
            className={`rounded-full px-2 py-0.5 text-[11px] font-medium ${
              enabled ? 'bg-orva-success/15 text-orva-success' : 'bg-orva-light-border text-orva-light-muted dark:bg-orva-dark-border dark:text-orva-dark-muted'
            }`}
          >
            {t(enabled ? 'billing.autoTopup.enabled' : 'billing.autoTopup.disabled')}
          </span>
        )}
      </div>
      <p className="text-xs leading-relaxed text-orva-light-muted dark:text-orva-dark-muted" data-testid="autotopup-desc">
        {t('billing.autoTopup.desc').replace('${trigger}', formatCostPrecise(trigger)).replace('${amount}', formatCostPrecise(amount))}
      </p>
      <dl className="grid grid-cols-2 gap-2">
        <BillingFigure label={t('billing.autoTopup.triggerLabel')} value={formatCostPrecise(trigger)} testId="autotopup-trigger" />
        <BillingFigure label={t('billing.autoTopup.amountLabel')} value={formatCostPrecise(amount)} testId="autotopup-amount" />
      </dl>
      <div className="flex flex-wrap items-center gap-3">
        <button
          type="button"
          disabled={!state || saving}
          onClick={() => void toggle()}
          className="inline-flex items-center gap-2 rounded-lg border border-orva-accent px-3 py-1.5 text-sm font-medium text-orva-accent hover:bg-orva-accent/10 focus-visible:outline-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-50"
        >
          {saving && <Loader2 size={14} aria-hidden className="animate-spin" />}
          {t(enabled ? 'billing.autoTopup.toggleOff' : 'billing.autoTopup.toggleOn')}
        </button>
        {saved && (
          <span role="status" className="inline-flex items-center gap-1 text-xs text-orva-success" data-testid="autotopup-saved">
            <Check size={14} aria-hidden />
            {t('billing.autoTopup.saved')}
          </span>
        )}
      </div>
      {failure && (
        <p role="alert" className="text-xs text-orva-danger" data-testid="autotopup-error">
          {autoTopupFailureText(failure, t)}
        </p>
      )}
    </BillingCard>
  );
}

// The settings page's payment-method tab: paying with OrvaCo credits or with
// own provider keys (and then whether requests go through the proxy), the
// account's enterprise discount, the split of savings, the remaining
// sign-up bonuses, a worked example of a charge and the automatic top-up.
// A switch is stored on the account server first; only when it lands does
// the payment mode change here, so a failed switch leaves everything as it
// was.
import { AlertTriangle, BarChart3, CheckCircle2, CreditCard, ExternalLink, KeyRound, Loader2, Percent, RotateCw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { changeApiMode } from '../../lib/apiSettingsSync';
import { formatDiscountPct } from '../../lib/billing/balance';
import { updateCustomerType } from '../../lib/billing/customerType';
import { DEFAULT_BILLING_SETTINGS, getBillingSettings, type BillingSettings, type CustomerType } from '../../lib/billingSettings';
import { listRemoteProviderKeys } from '../../lib/providerKeyRegistry';
import { openOrvacoUserLink, ORVACO_PATHS } from '../../lib/urls';
import { useSettingsStore } from '../../store/settingsStore';
import { CloseButton } from '../shared/CloseButton';
import { AutoTopupSettings } from './AutoTopupSettings';
import { BillingCard } from './BillingCard';
import { BonusGrantsCard } from './BonusGrantsCard';
import { ProxyToggleCard } from './ProxyToggleCard';
import { SavingsFormulaCard } from './SavingsFormulaCard';

const buttonClass =
  'inline-flex items-center justify-center gap-2 rounded-lg px-3 py-1.5 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-60';
const primaryButton = `${buttonClass} fill-accent-button`;
const dangerButton = `${buttonClass} bg-orva-danger text-white hover:bg-orva-danger/90`;
const outlineButton = `${buttonClass} border border-current hover:bg-black/5 dark:hover:bg-white/5`;
const mutedText = 'text-orva-light-muted dark:text-orva-dark-muted';

/** The date of a stored time in the interface's local form; the text itself when it is no date. */
function localDate(value: string, language: string): string {
  const d = new Date(value);
  return Number.isNaN(d.getTime()) ? value : d.toLocaleDateString(formattingLocale(language));
}

function EnterpriseDiscountCard() {
  const { t, language } = useTranslation();
  const pct = useSettingsStore((s) => s.enterpriseDiscountPct);
  const reason = useSettingsStore((s) => s.enterpriseDiscountReason);
  const setAt = useSettingsStore((s) => s.enterpriseDiscountSetAt);
  const active = pct !== null && pct > 0;
  return (
    <BillingCard title={t('billing.enterpriseDiscountTitle')} testId="enterprise-discount-card">
      {active ? (
        <div className="flex flex-col gap-1 text-sm">
          <p className="flex items-baseline gap-2">
            <span className={mutedText}>{t('billing.enterpriseDiscountActive')}</span>
            <span className="font-mono text-lg font-semibold text-orva-success" data-testid="enterprise-discount-pct">
              {formatDiscountPct(pct, formattingLocale(language))}
            </span>
          </p>
          {reason && <p className="text-xs">{t('billing.enterpriseDiscountReason') + ' ' + reason}</p>}
          {setAt && <p className="text-xs">{t('billing.enterpriseDiscountSetAt') + ' ' + localDate(setAt, language)}</p>}
          <p className={`text-xs ${mutedText}`}>{t('billing.enterpriseDiscountContact')}</p>
        </div>
      ) : (
        <div className="flex items-start gap-2 text-sm">
          <Percent size={16} aria-hidden className={`mt-0.5 shrink-0 ${mutedText}`} />
          <div className="flex flex-col gap-1">
            <p>{t('billing.enterpriseDiscountNone')}</p>
            <p className={`text-xs ${mutedText}`}>{t('billing.enterpriseDiscountAvailable')}</p>
          </div>
        </div>
      )}
    </BillingCard>
  );
}

function SwitchResultCard({ type, hasActiveKey, onClose }: { type: CustomerType; hasActiveKey: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const balance = useSettingsStore((s) => s.creditBalance);
  const setShowBuyCreditsModal = useSettingsStore((s) => s.setShowBuyCreditsModal);
  const empty = type === 'credit' && balance <= 0;
  const needsKey = type === 'api' && !hasActiveKey;
  const title = empty ? 'billing.switchSuccessCreditEmpty' : type === 'api' ? 'billing.switchSuccessApi' : 'billing.switchSuccessCredit';
  const hint = empty ? 'billing.switchEmptyHint' : needsKey ? 'billing.switchNextStepAddKeyHint' : 'billing.switchNextStepGenericHint';
  const Icon = empty ? AlertTriangle : CheckCircle2;
  return (
    <div
      role="status"
      data-testid="switch-result"
      data-tone={empty ? 'danger' : 'success'}
      className={`relative flex flex-col gap-2 rounded-xl border p-4 pr-10 ${
        empty ? 'border-orva-danger/50 bg-orva-danger/10 text-orva-danger' : 'border-orva-success/50 bg-orva-success/10 text-orva-success'
      }`}
    >
      <CloseButton onClick={onClose} size={16} className="absolute top-3 right-3 hover:bg-black/5 dark:hover:bg-white/10" />
      <p className="flex items-center gap-2 text-sm font-semibold">
        <Icon size={16} aria-hidden className="shrink-0" />
        {t(title)}
      </p>
      <p className="text-xs text-orva-light-text dark:text-orva-dark-text">{t(hint)}</p>
      <div className="flex flex-wrap gap-2">
        {empty && (
          <button type="button" className={dangerButton} onClick={() => setShowBuyCreditsModal(true, 'lowBalance')}>
            <CreditCard size={14} aria-hidden />
            {t('billing.switchNextStepBuyCredits')}
          </button>
        )}
        {!empty && needsKey && (
          <button type="button" className={primaryButton} onClick={() => navigate('/my-api-keys')}>
            <KeyRound size={14} aria-hidden />
            {t('billing.switchNextStepAddKey')}
          </button>
        )}
        {!empty && (
          <button type="button" className={outlineButton} onClick={() => navigate('/chat')}>
            {t('billing.switchNextStepGoChat')}
          </button>
        )}
      </div>
    </div>
  );
}

function SavingsSplit({ settings }: { settings: BillingSettings | null }) {
  const { t } = useTranslation();
  // The defaults' 60/40 until the settings are loaded.
  const source = settings ?? DEFAULT_BILLING_SETTINGS;
  const customer = Math.round(source.savingsShareCustomer * 100);
  const orvaco = Math.round(source.savingsShareOrvaco * 100);
  return (
    <BillingCard title={t('billing.savingsSplit')} testId="savings-split">
      <div className="flex h-7 w-full overflow-hidden rounded-lg text-xs font-semibold text-orva-dark-bg" aria-hidden>
        <div className="flex items-center justify-center bg-orva-success" style={{ width: `${String(customer)}%` }} data-testid="split-customer">
          {String(customer) + '%'}
        </div>
        <div className="flex items-center justify-center bg-orva-accent" style={{ width: `${String(orvaco)}%` }} data-testid="split-orvaco">
          {String(orvaco) + '%'}
        </div>
      </div>
      <ul className="flex flex-wrap gap-4 text-xs">
        <li className="inline-flex items-center gap-1.5">
          <span aria-hidden className="h-2.5 w-2.5 rounded-full bg-orva-success" />
          {t('billing.yourShare') + ' ' + String(customer) + '%'}
        </li>
        <li className="inline-flex items-center gap-1.5">
          <span aria-hidden className="h-2.5 w-2.5 rounded-full bg-orva-accent" />
          {t('billing.orvacoShare') + ' ' + String(orvaco) + '%'}
        </li>
      </ul>
      <p className={`text-xs leading-relaxed ${mutedText}`}>{t('billing.splitDesc')}</p>
    </BillingCard>
  );
}

export function BillingSettingsTab() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [settings, setSettings] = useState<BillingSettings | null>(null);
  const [reloading, setReloading] = useState(false);
  const [switching, setSwitching] = useState(false);
  const [failed, setFailed] = useState(false);
  const [saved, setSaved] = useState(false);
  const [switchedTo, setSwitchedTo] = useState<CustomerType | null>(null);
  const [hasActiveKey, setHasActiveKey] = useState(false);
  const alive = useRef(true);
  const switchRunning = useRef(false);

  const load = useCallback(async (force: boolean) => {
    setReloading(true);
    // getBillingSettings never rejects; the defaults stand in all the same.
    const next = await getBillingSettings(force).catch(() => ({ ...DEFAULT_BILLING_SETTINGS }));
    if (!alive.current) return;
    setSettings(next);
    setReloading(false);
  }, []);

  useEffect(() => {
    alive.current = true;
    void load(false);
    return () => {
      alive.current = false;
    };
  }, [load]);

  const customerType: CustomerType = settings?.customerType ?? 'credit';
  const isApi = customerType === 'api';

  const switchType = async () => {
    if (switchRunning.current) return;
    switchRunning.current = true;
    const next: CustomerType = isApi ? 'credit' : 'api';
    setSwitching(true);
    setFailed(false);
    setSaved(false);
    try {
      if (!(await updateCustomerType(next))) {
        if (alive.current) setFailed(true);
        return;
      }
      changeApiMode(next === 'api' ? 'own-key' : 'orva-credits');
      // The registry is asked before the result card shows, so its hint is
      // right from the start; a failed answer counts as no active key.
      const keys = next === 'api' ? await listRemoteProviderKeys().catch(() => null) : null;
      if (!alive.current) return;
      setHasActiveKey(keys?.some((k) => k.active) ?? false);
      setSaved(true);
      setSwitchedTo(next);
      await load(true);
    } finally {
      switchRunning.current = false;
      if (alive.current) setSwitching(false);
    }
  };

  const loading = settings === null;
  const defaults = settings !== null && settings.fetchedAt === 0;

  return (
    <div className="flex flex-col gap-4" data-testid="billing-settings-tab" aria-busy={loading || reloading}>
      <header className="flex flex-col gap-1">
        <h2 className="flex items-center gap-2 text-lg font-semibold">
          {t('billing.title')}
          {(loading || reloading) && (
            <span role="status" className={`inline-flex items-center gap-1 text-xs font-normal ${mutedText}`} data-testid="billing-loading">
              <Loader2 size={14} aria-hidden className="animate-spin" />
              {t('common.loading')}
            </span>
          )}
        </h2>
        <p className={`text-sm ${mutedText}`}>{t('billing.intro')}</p>
      </header>

      {defaults && (
        <div role="alert" data-testid="billing-defaults-notice" className="flex flex-wrap items-center gap-3 rounded-xl border border-orva-warning/50 bg-orva-warning/10 p-3 text-sm text-orva-warning">
          <AlertTriangle size={16} aria-hidden className="shrink-0" />
          <span className="min-w-0 flex-1">{t('billing.settingsUnavailable')}</span>
          <button type="button" className={outlineButton} disabled={reloading} onClick={() => void load(true)}>
            <RotateCw size={14} aria-hidden className={reloading ? 'animate-spin' : ''} />
            {t('billing.retryFetch')}
          </button>
        </div>
      )}

      <EnterpriseDiscountCard />

      <BillingCard testId="active-choice-card">
        <div className="flex flex-wrap items-center gap-2">
          <span className={`text-[11px] font-semibold tracking-wide uppercase ${mutedText}`}>{t('billing.activeChoiceLabel')}</span>
          {saved && (
            <span role="status" data-testid="payment-method-saved" className="inline-flex items-center gap-1 text-xs text-orva-success">
              <CheckCircle2 size={14} aria-hidden />
              {t('billing.paymentMethodSaved')}
            </span>
          )}
        </div>
        <div className="flex items-start gap-3">
          <span
            className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-full ${
              isApi ? 'bg-orva-accent/15 text-orva-accent' : 'bg-orva-success/15 text-orva-success'
            }`}
          >
            {isApi ? <KeyRound size={20} aria-hidden /> : <CreditCard size={20} aria-hidden />}
          </span>
          <div className="flex min-w-0 flex-col gap-1">
            <h3 className="text-base font-semibold" data-testid="active-choice">
              {t(isApi ? 'billing.activeChoiceApi' : 'billing.activeChoiceCredit')}
            </h3>
            <p className="text-sm font-medium">{t(isApi ? 'billing.apiCustomerHeader' : 'billing.creditCustomerHeader')}</p>
            <p className={`text-xs leading-relaxed whitespace-pre-line ${mutedText}`}>
              {t(isApi ? 'billing.apiCustomerBody' : 'billing.creditCustomerBody')}
            </p>
          </div>
        </div>
        <div className="flex flex-col items-start gap-1">
          <button type="button" className={primaryButton} disabled={switching} onClick={() => void switchType()} data-testid="switch-customer-type">
            {switching && <Loader2 size={14} aria-hidden className="animate-spin" />}
            {t(switching ? 'billing.paymentMethodSaving' : isApi ? 'billing.switchToCreditCta' : 'billing.switchToApiCta')}
          </button>
          {failed && (
            <p role="alert" className="text-xs text-orva-danger" data-testid="payment-method-error">
              {t('billing.paymentMethodError')}
            </p>
          )}
        </div>
      </BillingCard>

      {switchedTo && <SwitchResultCard type={switchedTo} hasActiveKey={hasActiveKey} onClose={() => setSwitchedTo(null)} />}

      {settings?.customerType === 'api' && <ProxyToggleCard />}

      <SavingsSplit settings={settings} />
      <BonusGrantsCard />
      <SavingsFormulaCard />
      <AutoTopupSettings />

      <nav className="flex flex-wrap gap-4 text-sm" aria-label={t('billing.title')}>
        <button
          type="button"
          className="inline-flex items-center gap-1.5 text-orva-accent hover:underline focus-visible:outline-2 focus-visible:outline-orva-accent"
          onClick={() => void openOrvacoUserLink(ORVACO_PATHS.billing)}
        >
          {t('billing.buyCreditsLink')}
          <ExternalLink size={12} aria-hidden />
        </button>
        <button
          type="button"
          className="inline-flex items-center gap-1.5 text-orva-accent hover:underline focus-visible:outline-2 focus-visible:outline-orva-accent"
          onClick={() => navigate('/analytics')}
        >
          <BarChart3 size={14} aria-hidden />
          {t('billing.viewUsage')}
        </button>
      </nav>
    </div>
  );
}

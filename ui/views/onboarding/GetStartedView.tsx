// Shown once after the first sign-in: the two ways of paying, and the
// user's choice, which sets the payment mode and completes the welcome.
import { BarChart3, CreditCard, ExternalLink, Gift, KeyRound, Sparkles, Wallet } from 'lucide-react';
import { useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { useTranslation } from '../../i18n/useTranslation';
import { changeApiMode } from '../../lib/apiSettingsSync';
import { updateCustomerType } from '../../lib/billing/customerType';
import type { CustomerType } from '../../lib/billingSettings';
import { ORVACO_PATHS, openOrvacoUserLink } from '../../lib/urls';
import { useSettingsStore } from '../../store/settingsStore';
import { GetStartedFeature } from './GetStartedFeature';
import { GetStartedOptionCard } from './GetStartedOptionCard';
import { HonestSplitCard } from './HonestSplitCard';
import { OnboardingTitleBar } from './OnboardingTitleBar';

export type PaymentChoice = CustomerType;

export function GetStartedView() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const setWelcomeCompleted = useSettingsStore((s) => s.setWelcomeCompleted);
  const [choice, setChoice] = useState<PaymentChoice>('credit');
  const [busy, setBusy] = useState(false);

  const onContinue = async () => {
    setBusy(true);
    try {
      // The welcome goes on whatever the server answers.
      await updateCustomerType(choice);
      changeApiMode(choice === 'api' ? 'own-key' : 'orva-credits');
      setWelcomeCompleted(true);
      navigate(choice === 'api' ? '/my-api-keys' : '/chat', { replace: true });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div data-testid="get-started-view" className="flex h-full flex-col bg-orva-light-bg dark:bg-orva-dark-bg">
      <OnboardingTitleBar windowButtons={false} />
      <div className="custom-scroll flex min-h-0 flex-1 flex-col items-center overflow-y-auto px-6 py-8">
        <div className="flex w-full max-w-[1100px] flex-col gap-6">
          <div className="flex flex-col items-center gap-2 text-center">
            <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-orva-accent/10">
              <Sparkles size={24} aria-hidden className="text-orva-accent" />
            </div>
            <h1 className="text-2xl font-semibold">{t('getStarted.title')}</h1>
            <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('getStarted.subtitle')}</p>
          </div>

          <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
            <section className="flex flex-col gap-2 rounded-lg border border-orva-success/30 bg-orva-success/5 p-4">
              <span className="inline-flex items-center gap-1.5 text-sm font-semibold text-orva-success">
                <Gift size={16} aria-hidden />
                {t('onboarding.creditBonusBadge')}
              </span>
              <p className="text-xs leading-relaxed text-orva-light-muted dark:text-orva-dark-muted">{t('onboarding.creditBonusBody')}</p>
            </section>
            <section className="flex flex-col gap-2 rounded-lg border border-orva-accent/30 bg-orva-accent/5 p-4">
              <span className="inline-flex items-center gap-1.5 text-sm font-semibold text-orva-accent">
                <KeyRound size={16} aria-hidden />
                {t('onboarding.apiBonusBadge')}
              </span>
              <p className="text-xs leading-relaxed text-orva-light-muted dark:text-orva-dark-muted">{t('onboarding.apiBonusBody')}</p>
            </section>
            <HonestSplitCard variant="compact" />
          </div>

          <section className="rounded-lg border border-orva-light-border p-4 dark:border-orva-dark-border">
            <h2 className="mb-3 text-sm font-semibold">{t('getStarted.benefitsHeader')}</h2>
            <ul className="flex flex-col gap-2">
              <GetStartedFeature icon={BarChart3} text={t('getStarted.benefitDashboard')} />
              <GetStartedFeature icon={Wallet} text={t('getStarted.benefitCredits')} />
              <GetStartedFeature icon={KeyRound} text={t('getStarted.benefitByok')} />
            </ul>
          </section>

          <section className="flex flex-col gap-3">
            <h2 className="text-sm font-semibold">{t('getStarted.pickPaymentHeader')}</h2>
            <div role="radiogroup" aria-label={t('getStarted.pickPaymentHeader')} className="flex flex-col gap-3 md:flex-row">
              <GetStartedOptionCard
                icon={CreditCard}
                title={t('getStarted.payCreditTitle')}
                body={t('getStarted.payCreditBody')}
                badge={t('getStarted.payCreditBadge')}
                accent="success"
                selected={choice === 'credit'}
                onSelect={() => setChoice('credit')}
              />
              <GetStartedOptionCard
                icon={KeyRound}
                title={t('getStarted.payApiTitle')}
                body={t('getStarted.payApiBody')}
                accent="accent"
                selected={choice === 'api'}
                onSelect={() => setChoice('api')}
              />
            </div>
          </section>

          <div className="sticky-actions flex flex-col items-center gap-3 py-3">
            <button
              type="button"
              disabled={busy}
              onClick={() => void onContinue()}
              className="w-full max-w-sm rounded-md fill-accent-button px-4 py-2.5 text-sm font-semibold disabled:opacity-60"
            >
              {t(busy ? 'getStarted.continuing' : 'getStarted.continueCta')}
            </button>
            <button
              type="button"
              data-testid="open-dashboard"
              onClick={() => void openOrvacoUserLink(ORVACO_PATHS.dashboard)}
              className="inline-flex items-center gap-1.5 text-xs text-orva-accent hover:underline"
            >
              {t('getStarted.openDashboard')}
              <ExternalLink size={12} aria-hidden />
            </button>
          </div>
          <p className="pb-2 text-center text-[11px] text-orva-light-muted dark:text-orva-dark-muted">{t('common.copyright')}</p>
        </div>
      </div>
    </div>
  );
}

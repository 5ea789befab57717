// For own-key customers: whether requests go through OrvaCo's proxy (its
// compression and savings figures) or straight to the provider. A choice
// sets the switch and pushes it to the account server.
import { ArrowRightLeft, ShieldCheck, Zap } from 'lucide-react';
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import { changeUseProxy } from '../../lib/apiSettingsSync';
import { useSettingsStore } from '../../store/settingsStore';
import { BillingCard } from './BillingCard';

interface Choice {
  useProxy: boolean;
  label: TranslationKey;
  desc: TranslationKey;
  icon: typeof ShieldCheck;
  /** The border, tint and text of the chosen one: success for the proxy, warning for direct. */
  active: string;
}

const CHOICES: readonly Choice[] = [
  {
    useProxy: true,
    label: 'settings.routingViaOrva',
    desc: 'settings.routingViaOrvaDesc',
    icon: ShieldCheck,
    active: 'border-orva-success bg-orva-success/10 text-orva-success',
  },
  {
    useProxy: false,
    label: 'settings.routingDirect',
    desc: 'settings.routingDirectDesc',
    icon: Zap,
    active: 'border-orva-warning bg-orva-warning/10 text-orva-warning',
  },
];

export function ProxyToggleCard() {
  const { t } = useTranslation();
  const useProxy = useSettingsStore((s) => s.useProxy);
  return (
    <BillingCard testId="proxy-toggle-card">
      <div className="flex flex-col gap-1">
        <span className="inline-flex items-center gap-1.5 text-[11px] font-semibold tracking-wide text-orva-light-muted uppercase dark:text-orva-dark-muted">
          <ArrowRightLeft size={12} aria-hidden />
          {t('settings.routingMode')}
        </span>
        <h3 className="text-sm font-semibold">{t('settings.routingHeading')}</h3>
        <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('settings.routingDesc')}</p>
      </div>
      <div role="radiogroup" aria-label={t('settings.routingHeading')} className="grid grid-cols-1 gap-2 sm:grid-cols-2">
        {CHOICES.map((c) => {
          const chosen = c.useProxy === useProxy;
          const Icon = c.icon;
          return (
            <button
              key={String(c.useProxy)}
              type="button"
              role="radio"
              aria-checked={chosen}
              onClick={() => {
                if (!chosen) changeUseProxy(c.useProxy);
              }}
              className={`flex flex-col gap-1 rounded-lg border-2 p-3 text-left focus-visible:outline-2 focus-visible:outline-orva-accent ${
                chosen ? c.active : 'border-orva-light-border hover:border-orva-accent/50 dark:border-orva-dark-border'
              }`}
            >
              <span className="inline-flex items-center gap-1.5 text-sm font-semibold">
                <Icon size={16} aria-hidden />
                {t(c.label)}
              </span>
              <span className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t(c.desc)}</span>
            </button>
          );
        })}
      </div>
    </BillingCard>
  );
}

// The sign-up bonuses not yet used up, one card each: a credit bonus in the
// success colour, an own-key bonus in the accent colour. Nothing before the
// account's standing is known or when no bonus remains.
import { Gift, KeyRound } from 'lucide-react';
import { useAccountStatus, type BonusGrant } from '../../hooks/useAccountStatus';
import { useCurrency } from '../../hooks/useCurrency';
import { useTranslation } from '../../i18n/useTranslation';

const STYLES = {
  credit: { box: 'border-orva-success/30 bg-orva-success/5', text: 'text-orva-success', icon: Gift },
  api: { box: 'border-orva-accent/30 bg-orva-accent/5', text: 'text-orva-accent', icon: KeyRound },
} as const;

const TEXTS = {
  credit: { title: 'billing.bonus.creditTitle', body: 'billing.bonus.creditBody' },
  api: { title: 'billing.bonus.apiTitle', body: 'billing.bonus.apiBody' },
} as const;

/** A grant still worth showing: not marked used up and with something left. */
const remains = (g: BonusGrant): boolean => !g.fullyConsumed && g.remainingUsd > 0;

export function BonusGrantsCard() {
  const { t } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const status = useAccountStatus();
  const grants = status?.bonusGrants.filter(remains) ?? [];
  if (grants.length === 0) return null;
  return (
    <div className="flex flex-col gap-3" data-testid="bonus-grants">
      {grants.map((g, i) => {
        const style = STYLES[g.bonusType];
        const Icon = style.icon;
        return (
          <section
            key={`${g.bonusType}-${String(i)}`}
            data-testid={`bonus-grant-${g.bonusType}`}
            aria-label={t(TEXTS[g.bonusType].title)}
            className={`flex flex-col gap-1 rounded-xl border p-4 ${style.box}`}
          >
            <h3 className={`flex items-center gap-2 text-sm font-semibold ${style.text}`}>
              <Icon size={16} aria-hidden />
              {t(TEXTS[g.bonusType].title)}
            </h3>
            <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t(TEXTS[g.bonusType].body)}</p>
            <p className="text-xs">
              {t('billing.bonus.remainingLabel') + ': '}
              <span className={`font-mono font-semibold ${style.text}`}>{formatCostPrecise(g.remainingUsd)}</span>
              {' ' + t('billing.bonus.consumedOf') + ' '}
              <span className="font-mono">{formatCostPrecise(g.grantedUsd)}</span>
            </p>
          </section>
        );
      })}
    </div>
  );
}

// The low-balance warning above the chat: at or below the warn level while
// paying through the proxy; empty, critical or low; buy credits, use an own
// key, or dismiss until the balance has been topped up well above the level.
import { X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { useTranslation } from '../../i18n/useTranslation';
import { useSettingsStore } from '../../store/settingsStore';
import { lowBalanceSeverity, rearmsDismissal, type LowBalanceSeverity } from './lowBalance';

/** The billing settings' low-balance levels; null while unknown. */
export interface LowBalanceLevels {
  warnUsd: number | null;
  criticalUsd: number | null;
}

/** Where "Use own key" leads: the billing tab, where the payment method is switched and an own key offered. */
export const SWITCH_TO_OWN_KEY_ROUTE = '/settings?tab=billing';

const TEXT_KEYS = { empty: 'lowBalance.empty', critical: 'lowBalance.critical', low: 'lowBalance.low' } as const;
const TONES: Record<LowBalanceSeverity, string> = {
  empty: 'border-orva-danger/40 bg-orva-danger/10 text-orva-danger',
  critical: 'border-orva-danger/40 bg-orva-danger/10 text-orva-danger',
  low: 'border-orva-warning/40 bg-orva-warning/10 text-orva-warning',
};

export function LowBalanceBanner({ levels }: { levels: LowBalanceLevels }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const apiMode = useSettingsStore((s) => s.apiMode);
  const useProxy = useSettingsStore((s) => s.useProxy);
  const balance = useSettingsStore((s) => s.creditBalance);
  const [dismissedAt, setDismissedAt] = useState<number | null>(null);

  useEffect(() => {
    if (dismissedAt !== null && rearmsDismissal(balance, dismissedAt, levels.warnUsd)) setDismissedAt(null);
  }, [balance, dismissedAt, levels.warnUsd]);

  const severity = lowBalanceSeverity({ apiMode, useProxy, balance, warnUsd: levels.warnUsd, criticalUsd: levels.criticalUsd });
  if (severity === null || dismissedAt !== null) return null;
  return (
    <div role="alert" data-testid="low-balance-banner" data-severity={severity} className={`flex items-center gap-3 border-b px-6 py-2 text-xs ${TONES[severity]}`}>
      <span className="min-w-0 flex-1">{t(TEXT_KEYS[severity])}</span>
      <button type="button" onClick={() => navigate('/credit-balance')} className="shrink-0 rounded-md fill-accent-button px-2.5 py-1 font-medium">
        {t('lowBalance.buy')}
      </button>
      <button type="button" onClick={() => navigate(SWITCH_TO_OWN_KEY_ROUTE)} className="shrink-0 rounded-md border border-current px-2.5 py-1 font-medium hover:bg-black/5 dark:hover:bg-white/5">
        {t('lowBalance.switch')}
      </button>
      <button type="button" aria-label={t('lowBalance.dismiss')} title={t('lowBalance.dismiss')} onClick={() => setDismissedAt(balance)} className="shrink-0 rounded p-1 hover:bg-black/5 dark:hover:bg-white/10">
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}

// The alert of a balance that blocks or soon blocks the chat: "empty" (at
// or below 0, danger style) or "critical" (below the critical level,
// warning style), with the button that opens the buy-credits dialog.
// Shown by the dashboard and the credit-balance page.
import { AlertTriangle } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';

export type BalanceAlertKind = 'empty' | 'critical';

export function BalanceAlert({ kind, onBuy }: { kind: BalanceAlertKind; onBuy: () => void }) {
  const { t } = useTranslation();
  const empty = kind === 'empty';
  return (
    <div
      role="alert"
      data-testid="balance-alert"
      data-tone={empty ? 'danger' : 'warning'}
      className={`flex flex-col gap-2 rounded-xl border p-4 ${
        empty ? 'border-orva-danger/50 bg-orva-danger/10 text-orva-danger' : 'border-orva-warning/50 bg-orva-warning/10 text-orva-warning'
      }`}
    >
      <div className="flex items-start gap-2">
        <AlertTriangle size={18} aria-hidden className="mt-0.5 shrink-0" />
        <div className="flex flex-col gap-0.5">
          <p className="text-sm font-semibold">{t(empty ? 'creditBalancePage.emptyAlertTitle' : 'creditBalancePage.criticalAlertTitle')}</p>
          <p className="text-xs text-orva-light-text dark:text-orva-dark-text">
            {t(empty ? 'creditBalancePage.emptyAlertBody' : 'creditBalancePage.criticalAlertBody')}
          </p>
        </div>
      </div>
      <button
        type="button"
        onClick={onBuy}
        className={`w-full rounded-lg px-3 py-2 text-sm font-semibold focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent ${
          empty ? 'bg-orva-danger text-white hover:bg-orva-danger/90' : 'fill-warning hover:bg-orva-warning/90'
        }`}
      >
        {t('creditBalancePage.buyNowCta')}
      </button>
    </div>
  );
}

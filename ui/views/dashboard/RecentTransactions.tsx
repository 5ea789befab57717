// The month's ten latest requests as the account server lists them.
import type { UsageEntry } from '../../lib/dashboardTypes';
import { useCurrency } from '../../hooks/useCurrency';
import { useTranslation } from '../../i18n/useTranslation';
import { compressionText, transactionTime, transactionTokens } from './dashboardFigures';

/** The app column: every request of this program is ovd's. */
const APP_NAME = 'ovd';

export function RecentTransactions({ entries, failed }: { entries: readonly UsageEntry[]; failed: boolean }) {
  const { t } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  if (failed) return <p className="text-sm text-orva-warning">{t('dashboard.transactionsFetchError')}</p>;
  if (entries.length === 0) {
    return <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('dashboard.noTransactions')}</p>;
  }
  const head = 'px-2 py-1.5 text-left text-xs font-medium text-orva-light-muted dark:text-orva-dark-muted';
  const cell = 'px-2 py-1.5 whitespace-nowrap';
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-sm">
        <thead className="border-b border-orva-light-border dark:border-orva-dark-border">
          <tr>
            <th className={head}>{t('dashboard.txTime')}</th>
            <th className={head}>{t('dashboard.txApp')}</th>
            <th className={head}>{t('dashboard.txModel')}</th>
            <th className={`${head} text-right`}>{t('dashboard.txTokens')}</th>
            <th className={`${head} text-right`}>{t('dashboard.txCompr')}</th>
            <th className={`${head} text-right`}>{t('dashboard.txCharge')}</th>
          </tr>
        </thead>
        <tbody className="divide-y divide-orva-light-border font-mono text-xs dark:divide-orva-dark-border">
          {entries.map((e, i) => (
            <tr key={`${e.timestamp}-${i}`}>
              <td className={cell}>{transactionTime(e.timestamp)}</td>
              <td className={cell}>{APP_NAME}</td>
              <td className={`${cell} max-w-[14rem] truncate font-sans`}>{e.model}</td>
              <td className={`${cell} text-right`}>{transactionTokens(e)}</td>
              <td className={`${cell} text-right`}>{compressionText(e)}</td>
              <td className={`${cell} text-right`}>{formatCostPrecise(e.customer_charge_usd)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// The account's totals in the chat sidebar's footer: tokens used and the
// customer's savings over the usage history (the dashboard's "total").
import { getTotalBillingHistory, toPeriodSummary } from '../../lib/dashboardService';

export interface SidebarTotals {
  tokensUsed: number;
  customerSavingsUsd: number;
}

/**
 * Rejects when the history could not be read, so that the footer keeps the
 * figures it has rather than showing an outage as nothing used.
 */
export async function readSidebarTotals(): Promise<SidebarTotals> {
  const history = await getTotalBillingHistory();
  if (!history) throw new Error('the usage history could not be read');
  const total = toPeriodSummary(history);
  return { tokensUsed: total.tokensUsed, customerSavingsUsd: total.customerSavingsUsd };
}

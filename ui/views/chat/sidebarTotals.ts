// The account's totals in the chat sidebar's footer: tokens used and the
// customer's savings over the usage history (the dashboard's billing reader).
import { fetchDashboardBilling } from '../../lib/dashboardService';

export interface SidebarTotals {
  tokensUsed: number;
  customerSavingsUsd: number;
}

export async function readSidebarTotals(): Promise<SidebarTotals> {
  const { total } = await fetchDashboardBilling();
  return { tokensUsed: total.tokensUsed, customerSavingsUsd: total.customerSavingsUsd };
}

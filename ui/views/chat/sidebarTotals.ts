// The account's totals in the chat sidebar's footer: tokens used and the
// customer's savings over the usage history. The usage client (the
// dashboard's billing reader) is not part of the page yet, so the read
// fails and the footer keeps its last figures until it is.
export interface SidebarTotals {
  tokensUsed: number;
  customerSavingsUsd: number;
}

export function readSidebarTotals(): Promise<SidebarTotals> {
  return Promise.reject(new Error('[ChatSidebar] the usage history is not available'));
}

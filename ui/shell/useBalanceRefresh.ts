// The title bar's balance refresh.
export interface BalanceRefresh {
  refreshing: boolean;
  refreshFailed: boolean;
  refresh(): Promise<void>;
}

export function useBalanceRefresh(): BalanceRefresh {
  return { refreshing: false, refreshFailed: false, refresh: async () => undefined };
}

// The dashboard snapshot for the views that report on it (the climate and
// usage reports, the compliance export): loaded when the view opens and
// again at every manual refresh.
import { useCallback, useEffect, useRef, useState } from 'react';
import { failureText } from '../lib/exportFile';
import { getDashboardSnapshot } from '../lib/dashboardService';
import type { DashboardSnapshot } from '../lib/dashboardTypes';
import { useManualRefreshListener } from './manualRefresh';

export interface SnapshotState {
  /** The last snapshot that arrived; a failed reload keeps it. */
  snapshot: DashboardSnapshot | null;
  /** True until the first load has ended. */
  loading: boolean;
  /** The last load's failure, "" after a load that succeeded. */
  error: string;
}

/**
 * Only the newest load's reply is taken: an older one that arrives later, or
 * any that arrives after the view was left, is dropped.
 */
export function useDashboardSnapshot(): SnapshotState {
  const [state, setState] = useState<SnapshotState>({ snapshot: null, loading: true, error: '' });
  const latest = useRef(0);

  const load = useCallback(async () => {
    const call = ++latest.current;
    try {
      const snapshot = await getDashboardSnapshot();
      if (call === latest.current) setState({ snapshot, loading: false, error: '' });
    } catch (e) {
      if (call === latest.current) setState((s) => ({ ...s, loading: false, error: failureText(e) }));
    }
  }, []);

  useEffect(() => {
    void load();
    return () => {
      // Left: no reply is current any more.
      latest.current++;
    };
  }, [load]);

  const refresh = useCallback(() => void load(), [load]);
  useManualRefreshListener(refresh);
  return state;
}

// The sidebar's count of writes still waiting for the account server: the
// pending and abandoned outbox rows, read at mount and every 5 s. Abandoned
// rows win (danger colours); a click sends what is due now and reads the
// counts again. Nothing shows while both counts are 0.
import { RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { replacePlaceholder } from '../../lib/chat/text';
import { countDeadOutbox, countPendingOutbox, drainOutbox } from '../../lib/outbox';
import { useTranslation } from '../../i18n/useTranslation';

export const OUTBOX_BADGE_POLL_MS = 5_000;

interface OutboxCounts {
  pending: number;
  dead: number;
}

export function OutboxBadge({ collapsed }: { collapsed: boolean }) {
  const { t } = useTranslation();
  const [counts, setCounts] = useState<OutboxCounts>({ pending: 0, dead: 0 });
  const [draining, setDraining] = useState(false);
  const drainingRef = useRef(false);
  const alive = useRef(true);

  // A failed read keeps the numbers shown.
  const readCounts = useCallback(async () => {
    try {
      const [pending, dead] = await Promise.all([countPendingOutbox(), countDeadOutbox()]);
      if (alive.current) setCounts({ pending, dead });
    } catch (e) {
      console.warn('[outbox] count failed:', e);
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void readCounts();
    const timer = setInterval(() => void readCounts(), OUTBOX_BADGE_POLL_MS);
    return () => {
      alive.current = false;
      clearInterval(timer);
    };
  }, [readCounts]);

  const retry = async () => {
    if (drainingRef.current) return;
    drainingRef.current = true;
    setDraining(true);
    try {
      await drainOutbox();
    } catch (e) {
      console.warn('[outbox] drain failed:', e);
    } finally {
      await readCounts();
      drainingRef.current = false;
      if (alive.current) setDraining(false);
    }
  };

  if (counts.pending === 0 && counts.dead === 0) return null;
  const failed = counts.dead > 0;
  const label = replacePlaceholder(t(failed ? 'outbox.failedCount' : 'outbox.pendingCount'), '{n}', String(failed ? counts.dead : counts.pending));
  const tooltip = t(failed ? 'outbox.failedTooltip' : 'outbox.pendingTooltip');
  const tone = failed
    ? 'border-orva-danger/40 bg-orva-danger/10 text-orva-danger hover:bg-orva-danger/15'
    : 'border-orva-warning/40 bg-orva-warning/10 text-orva-warning hover:bg-orva-warning/15';
  return (
    <button
      type="button"
      data-testid="outbox-badge"
      data-tone={failed ? 'danger' : 'warning'}
      title={tooltip}
      aria-label={collapsed ? label : undefined}
      aria-busy={draining}
      onClick={() => void retry()}
      className={`flex h-8 w-full items-center gap-2 rounded-md border text-xs font-medium ${collapsed ? 'justify-center px-0' : 'px-2.5'} ${tone}`}
    >
      <RefreshCw size={14} aria-hidden className={`shrink-0 ${draining ? 'animate-spin' : ''}`} />
      {!collapsed && <span className="truncate">{label}</span>}
    </button>
  );
}

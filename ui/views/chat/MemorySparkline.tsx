// The proxy's compression memory over the window's turns, with its mean as
// a dashed line; shown from two points on.
import { lazy, Suspense, useEffect } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { useChatStore } from '../../store/chatStore';

// The charting library is most of a chart's weight and the page's entry
// needs none of it: the drawing loads when the first point arrives, so it
// is there by the second, when the strip first shows.
const loadChart = () => import('./MemorySparklineChart');
const MemorySparklineChart = lazy(async () => ({ default: (await loadChart()).MemorySparklineChart }));

export function MemorySparkline() {
  const { t } = useTranslation();
  const points = useChatStore((s) => s.memoryPoints);
  const hasPoints = points.length > 0;
  useEffect(() => {
    if (hasPoints) void loadChart();
  }, [hasPoints]);
  if (points.length < 2) return null;
  const mean = points.reduce((sum, p) => sum + p.memory, 0) / points.length;
  if (!Number.isFinite(mean)) return null;
  return (
    // Contained like the message list: a new point repaints the strip alone.
    <div data-testid="memory-sparkline" className="relative mx-6 h-20 shrink-0 [contain:strict]">
      <span className="absolute left-0 top-0 z-10 text-[11px] text-orva-light-muted dark:text-orva-dark-muted">{t('chat.memoryGraphLabel')}</span>
      <Suspense fallback={null}>
        <MemorySparklineChart points={points} mean={mean} />
      </Suspense>
    </div>
  );
}

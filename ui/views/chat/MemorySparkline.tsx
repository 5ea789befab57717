// The proxy's compression memory over the window's turns, with its mean as
// a dashed line; shown from two points on.
import { Line, LineChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { useTranslation } from '../../i18n/useTranslation';
import { useChatStore } from '../../store/chatStore';

const LINE_COLOUR = '#00b4d8';
const MEAN_COLOUR = '#3fb950';
const SERIES_NAME = 'Memory';
const formatBytes = (value: unknown): string => `${String(value)} bytes`;

export function MemorySparkline() {
  const { t } = useTranslation();
  const points = useChatStore((s) => s.memoryPoints);
  if (points.length < 2) return null;
  const mean = points.reduce((sum, p) => sum + p.memory, 0) / points.length;
  if (!Number.isFinite(mean)) return null;
  return (
    // Contained like the message list: a new point repaints the strip alone.
    <div data-testid="memory-sparkline" className="relative mx-6 h-20 shrink-0 [contain:strict]">
      <span className="absolute left-0 top-0 z-10 text-[11px] text-orva-light-muted dark:text-orva-dark-muted">{t('chat.memoryGraphLabel')}</span>
      <ResponsiveContainer width="100%" height="100%">
        <LineChart data={points} margin={{ top: 14, right: 4, bottom: 2, left: 4 }}>
          <XAxis dataKey="turn" hide />
          <YAxis hide domain={['auto', 'auto']} />
          <Tooltip formatter={(value) => [formatBytes(value), SERIES_NAME]} />
          <ReferenceLine y={mean} stroke={MEAN_COLOUR} strokeDasharray="4 4" strokeWidth={1} />
          <Line type="monotone" dataKey="memory" name={SERIES_NAME} stroke={LINE_COLOUR} strokeWidth={2} dot={false} isAnimationActive={false} />
        </LineChart>
      </ResponsiveContainer>
    </div>
  );
}

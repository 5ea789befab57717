// The five conversations with the most loaded messages; the short names
// angled under the bars, the full title in the tooltip.
import { Bar, BarChart, CartesianGrid, Tooltip, XAxis, YAxis } from 'recharts';
import { useElementWidth } from '../../hooks/useElementWidth';
import type { ConversationActivity } from './analyticsFigures';

/** Drawn this wide until the box has been measured. */
const FALLBACK_WIDTH = 420;

export function TopConversationsChart({ conversations, seriesName }: { conversations: readonly ConversationActivity[]; seriesName: string }) {
  const [box, width] = useElementWidth<HTMLDivElement>(FALLBACK_WIDTH);
  return (
    <div ref={box} data-testid="top-conversations-chart" className="h-[200px] w-full text-orva-light-muted dark:text-orva-dark-muted">
      <BarChart width={width} height={200} data={[...conversations]} margin={{ top: 8, right: 12, bottom: 8, left: 0 }}>
        <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} vertical={false} />
        <XAxis dataKey="label" interval={0} angle={-25} textAnchor="end" height={56} tick={{ fontSize: 10, fill: 'currentColor' }} />
        <YAxis allowDecimals={false} tick={{ fontSize: 11, fill: 'currentColor' }} width={32} />
        <Tooltip
          contentStyle={{ fontSize: 12 }}
          labelFormatter={(_label, payload) => String(payload?.[0]?.payload?.title ?? _label)}
        />
        <Bar dataKey="messages" name={seriesName} fill="var(--color-orva-accent2)" radius={[3, 3, 0, 0]} isAnimationActive={false} />
      </BarChart>
    </div>
  );
}

// The five conversations with the most loaded messages; the short names
// angled under the bars, the full title in the tooltip.
import { memo } from 'react';
import { Bar, BarChart, CartesianGrid, Tooltip, XAxis, YAxis } from 'recharts';
import { ChartBox } from '../shared/ChartBox';
import type { ConversationActivity } from './analyticsFigures';

/** Drawn this wide where layout gives no width. */
const FALLBACK_WIDTH = 420;

// Memoised: the view's other state (the history's reply) never redraws it.
export const TopConversationsChart = memo(function TopConversationsChart({
  conversations,
  seriesName,
}: {
  conversations: readonly ConversationActivity[];
  seriesName: string;
}) {
  return (
    <ChartBox testId="top-conversations-chart" className="h-[200px]" fallbackWidth={FALLBACK_WIDTH}>
      {(width, withTooltip) => (
        <BarChart width={width} height={200} data={conversations} margin={{ top: 8, right: 12, bottom: 8, left: 0 }}>
          <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} vertical={false} />
          <XAxis dataKey="label" interval={0} angle={-25} textAnchor="end" height={56} tick={{ fontSize: 10, fill: 'currentColor' }} />
          <YAxis allowDecimals={false} tick={{ fontSize: 11, fill: 'currentColor' }} width={32} />
          {withTooltip && (
            <Tooltip
              contentStyle={{ fontSize: 12 }}
              labelFormatter={(_label, payload) => String(payload?.[0]?.payload?.title ?? _label)}
            />
          )}
          <Bar dataKey="messages" name={seriesName} fill="var(--color-orva-accent2)" radius={[3, 3, 0, 0]} isAnimationActive={false} />
        </BarChart>
      )}
    </ChartBox>
  );
});

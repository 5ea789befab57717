// The charges of the last 30 days as green bars: exponential ticks (the
// amounts are tiny), the exact dollars in the tooltip.
import { memo, useMemo } from 'react';
import { Bar, BarChart, CartesianGrid, Tooltip, XAxis, YAxis } from 'recharts';
import { ChartBox } from '../shared/ChartBox';
import { usageAxisTick, usageAxisTicks, usageTooltipValue, type UsageChartPoint } from './dashboardFigures';

/** Drawn this wide where layout gives no width. */
const FALLBACK_WIDTH = 640;

// Memoised: a snapshot with the same days (a refresh) does not redraw it.
export const DashboardUsageChart = memo(function DashboardUsageChart({ points }: { points: readonly UsageChartPoint[] }) {
  const ticks = useMemo(() => usageAxisTicks(Math.max(0, ...points.map((p) => p.usd))), [points]);
  return (
    <ChartBox testId="usage-chart" className="h-[180px]" fallbackWidth={FALLBACK_WIDTH}>
      {(width, withTooltip) => (
        <BarChart width={width} height={180} data={points} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
          <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} vertical={false} />
          <XAxis dataKey="date" tick={{ fontSize: 11, fill: 'currentColor' }} tickLine={false} axisLine={false} />
          <YAxis ticks={ticks} domain={[0, ticks.at(-1) ?? 0]} interval={0} tickFormatter={usageAxisTick} tick={{ fontSize: 11, fill: 'currentColor' }} width={44} tickLine={false} axisLine={false} />
          {withTooltip && (
            <Tooltip
              cursor={{ fill: 'currentColor', fillOpacity: 0.08 }}
              formatter={(value) => [usageTooltipValue(Number(value)), 'USD']}
              contentStyle={{ fontSize: 12 }}
            />
          )}
          <Bar dataKey="usd" name="USD" fill="var(--color-orva-success)" radius={[3, 3, 0, 0]} isAnimationActive={false} />
        </BarChart>
      )}
    </ChartBox>
  );
});

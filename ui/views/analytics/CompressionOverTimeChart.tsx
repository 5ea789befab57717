// The compression of each answer in turn order, as a line from 0 to 99 %.
import { memo } from 'react';
import { CartesianGrid, Line, LineChart, Tooltip, XAxis, YAxis } from 'recharts';
import { ChartBox } from '../shared/ChartBox';
import { gridAtWholeAxisTicks } from '../shared/chartGrid';
import type { CompressionPoint } from './analyticsFigures';

/** The axis labels, the same in every language. */
const TURN_AXIS = 'Turn';
const PERCENT_AXIS = '%';

/** Drawn this wide where layout gives no width. */
const FALLBACK_WIDTH = 420;

// Memoised: the view's other state (the history's reply) never redraws it.
export const CompressionOverTimeChart = memo(function CompressionOverTimeChart({ points }: { points: readonly CompressionPoint[] }) {
  return (
    <ChartBox testId="compression-chart" className="h-[200px]" fallbackWidth={FALLBACK_WIDTH}>
      {(width, withTooltip) => (
        <LineChart width={width} height={200} data={points} margin={{ top: 8, right: 12, bottom: 16, left: 0 }}>
          <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} verticalCoordinatesGenerator={gridAtWholeAxisTicks} />
          <XAxis
            dataKey="n"
            type="number"
            domain={['dataMin', 'dataMax']}
            allowDecimals={false}
            tick={{ fontSize: 11, fill: 'currentColor' }}
            label={{ value: TURN_AXIS, position: 'insideBottom', offset: -8, fontSize: 11, fill: 'currentColor' }}
          />
          <YAxis
            domain={[0, 100]}
            tick={{ fontSize: 11, fill: 'currentColor' }}
            width={40}
            label={{ value: PERCENT_AXIS, angle: -90, position: 'insideLeft', fontSize: 11, fill: 'currentColor' }}
          />
          {withTooltip && <Tooltip contentStyle={{ fontSize: 12 }} />}
          <Line type="monotone" dataKey="ratio" name={PERCENT_AXIS} stroke="var(--color-orva-accent)" strokeWidth={2} dot={false} isAnimationActive={false} />
        </LineChart>
      )}
    </ChartBox>
  );
});

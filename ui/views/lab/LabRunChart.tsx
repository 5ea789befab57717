// The finished run's chart points as lines: one per series in the order the
// series first appear, a row per x, in the theme's colours.
import { CartesianGrid, Legend, Line, LineChart, Tooltip, XAxis, YAxis } from 'recharts';
import { useMemo } from 'react';
import type { LabTestChartPoint } from '../../lib/labTypes';
import { ChartBox } from '../shared/ChartBox';
import { CHART_THEMES, chartRows, seriesColour } from './labFigures';

/** Drawn this wide until the box has been measured. */
const FALLBACK_WIDTH = 640;
const HEIGHT = 220;
const TEXT_SIZE = 11;

export function LabRunChart({ points, theme }: { points: readonly LabTestChartPoint[]; theme: 'dark' | 'light' }) {
  const { rows, series } = useMemo(() => chartRows(points), [points]);
  const colours = CHART_THEMES[theme];
  const tick = { fontSize: TEXT_SIZE, fill: colours.axis };
  // The legend and the tooltip list the series as they first appear, not by name.
  const inSeriesOrder = (item: { dataKey?: unknown }) => series.indexOf(String(item.dataKey));
  return (
    <ChartBox className="h-[220px]" fallbackWidth={FALLBACK_WIDTH} testId="lab-chart">
      {(width, withTooltip) => (
        <LineChart width={width} height={HEIGHT} data={rows} margin={{ top: 8, right: 12, bottom: 0, left: 0 }}>
          <CartesianGrid strokeDasharray="3 3" stroke={colours.grid} />
          <XAxis dataKey="x" type="number" domain={['dataMin', 'dataMax']} allowDecimals={false} tick={tick} stroke={colours.axis} />
          <YAxis tick={tick} stroke={colours.axis} width={56} />
          {withTooltip && (
            <Tooltip
              contentStyle={{
                background: colours.tooltipBackground,
                color: colours.tooltipText,
                border: `1px solid ${colours.grid}`,
                borderRadius: 6,
                fontSize: TEXT_SIZE,
              }}
              labelStyle={{ color: colours.tooltipText }}
              itemSorter={inSeriesOrder}
            />
          )}
          <Legend wrapperStyle={{ fontSize: TEXT_SIZE }} itemSorter={inSeriesOrder} />
          {series.map((s, i) => (
            <Line key={s} type="monotone" dataKey={s} name={s} stroke={seriesColour(s, i)} strokeWidth={2} dot={false} isAnimationActive={false} />
          ))}
        </LineChart>
      )}
    </ChartBox>
  );
}

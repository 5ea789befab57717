// The finished run's chart points as lines: one per series in the order the
// series first appear, a row per x, in the theme's colours.
import { CartesianGrid, Legend, Line, LineChart, Tooltip, XAxis, YAxis } from 'recharts';
import { useMemo } from 'react';
import { useElementWidth } from '../../hooks/useElementWidth';
import type { LabTestChartPoint } from '../../lib/labTypes';
import { CHART_THEMES, chartRows, seriesColour } from './labFigures';

/** Drawn this wide until the box has been measured. */
const FALLBACK_WIDTH = 640;
const HEIGHT = 220;
const TEXT_SIZE = 11;

export function LabRunChart({ points, theme }: { points: readonly LabTestChartPoint[]; theme: 'dark' | 'light' }) {
  const [box, width] = useElementWidth<HTMLDivElement>(FALLBACK_WIDTH);
  const { rows, series } = useMemo(() => chartRows(points), [points]);
  const colours = CHART_THEMES[theme];
  const tick = { fontSize: TEXT_SIZE, fill: colours.axis };
  // The legend and the tooltip list the series as they first appear, not by name.
  const inSeriesOrder = (item: { dataKey?: unknown }) => series.indexOf(String(item.dataKey));
  return (
    <div ref={box} data-testid="lab-chart" className="h-[220px] w-full">
      <LineChart width={width} height={HEIGHT} data={rows} margin={{ top: 8, right: 12, bottom: 0, left: 0 }}>
        <CartesianGrid strokeDasharray="3 3" stroke={colours.grid} />
        <XAxis dataKey="x" type="number" domain={['dataMin', 'dataMax']} allowDecimals={false} tick={tick} stroke={colours.axis} />
        <YAxis tick={tick} stroke={colours.axis} width={56} />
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
        <Legend wrapperStyle={{ fontSize: TEXT_SIZE }} itemSorter={inSeriesOrder} />
        {series.map((s, i) => (
          <Line key={s} type="monotone" dataKey={s} name={s} stroke={seriesColour(s, i)} strokeWidth={2} dot={false} isAnimationActive={false} />
        ))}
      </LineChart>
    </div>
  );
}

// Where a line chart over turns draws its vertical grid lines.
import type { CartesianGridProps } from 'recharts';

type VerticalCoordinates = NonNullable<CartesianGridProps['verticalCoordinatesGenerator']>;

/**
 * At the whole-number ticks of the numeric horizontal axis. The grid's own
 * placement measures the label of every data point of the axis to thin them
 * out, which for a series of hundreds of turns is most of the chart's first
 * drawing.
 */
export const gridAtWholeAxisTicks: VerticalCoordinates = ({ xAxis }) => {
  const scale = xAxis?.scale;
  if (!scale?.ticks) return [];
  return scale
    .ticks(xAxis?.tickCount)
    .filter((v) => Number.isInteger(v))
    .map((v) => scale.map(v))
    .filter((x): x is number => x !== undefined && Number.isFinite(x));
};

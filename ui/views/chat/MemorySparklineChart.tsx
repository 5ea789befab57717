// The drawing of the memory sparkline. Kept in a module of its own so the
// charting library loads with the first memory point, not with the page.
import { Line, LineChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import type { MemoryPoint } from '../../lib/chatTypes';

const LINE_COLOUR = '#00b4d8';
const MEAN_COLOUR = '#3fb950';
const SERIES_NAME = 'Memory';
const formatBytes = (value: unknown): string => `${String(value)} bytes`;

export function MemorySparklineChart({ points, mean }: { points: MemoryPoint[]; mean: number }) {
  return (
    <ResponsiveContainer width="100%" height="100%">
      <LineChart data={points} margin={{ top: 14, right: 4, bottom: 2, left: 4 }}>
        <XAxis dataKey="turn" hide />
        <YAxis hide domain={['auto', 'auto']} />
        <Tooltip formatter={(value) => [formatBytes(value), SERIES_NAME]} />
        <ReferenceLine y={mean} stroke={MEAN_COLOUR} strokeDasharray="4 4" strokeWidth={1} />
        <Line type="monotone" dataKey="memory" name={SERIES_NAME} stroke={LINE_COLOUR} strokeWidth={2} dot={false} isAnimationActive={false} />
      </LineChart>
    </ResponsiveContainer>
  );
}

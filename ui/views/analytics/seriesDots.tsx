// A line's dots drawn as one SVG path instead of one element a point: the
// same circles (radius, fill and stroke of the line's dots), at a fraction
// of the cost for a series of hundreds of points.
import type { DotItemDotProps } from 'recharts';

/** The path of circles of radius `r` around each point that has a position. */
export function circlesPath(points: ReadonlyArray<{ x?: number | null; y?: number | null }>, r: number): string {
  const parts: string[] = [];
  for (const p of points) {
    if (typeof p.x !== 'number' || typeof p.y !== 'number' || !Number.isFinite(p.x) || !Number.isFinite(p.y)) continue;
    parts.push(`M${p.x - r},${p.y}a${r},${r} 0 1,0 ${2 * r},0a${r},${r} 0 1,0 ${-2 * r},0`);
  }
  return parts.join('');
}

/**
 * A `dot` renderer for a recharts `Line`: the first point draws every dot of
 * the series, the others draw nothing.
 */
export function seriesDots(radius: number) {
  return function SeriesDots(props: DotItemDotProps) {
    if (props.index !== 0) return null;
    return (
      <path
        className="recharts-line-dots-path"
        d={circlesPath(props.points, radius)}
        fill={typeof props.fill === 'string' ? props.fill : '#fff'}
        stroke={props.stroke}
        strokeWidth={props.strokeWidth}
      />
    );
  };
}

// The context size of each message of the open conversation against the
// straight line it would follow without compression; where it levels off
// and how much smaller it ends. Before the first answer, the welcome.
import { memo, useMemo } from 'react';
import { CartesianGrid, Legend, Line, LineChart, ReferenceLine, Tooltip, XAxis, YAxis } from 'recharts';
import { replacePlaceholder } from '../../lib/chat/text';
import { useTranslation } from '../../i18n/useTranslation';
import { useChatStore } from '../../store/chatStore';
import { ChartBox } from '../shared/ChartBox';
import { gridAtWholeAxisTicks } from '../shared/chartGrid';
import { contextAxisTick, contextAxisTicks, scalingProof } from './scalingProof';
import { seriesDots } from './seriesDots';
import { WelcomeCta } from './WelcomeCta';

/** Drawn this wide where layout gives no width. */
const FALLBACK_WIDTH = 720;

const YOUR_DOT_RADIUS = 3;
const yourDots = seriesDots(YOUR_DOT_RADIUS);

// Memoised: it reads the chat store itself, so the view's own state changes
// (the history's reply, the period) never redraw it.
export const ScalingProofChart = memo(function ScalingProofChart() {
  const { t } = useTranslation();
  const memoryPoints = useChatStore((s) => s.memoryPoints);
  const proof = useMemo(() => scalingProof(memoryPoints), [memoryPoints]);
  const ticks = useMemo(() => contextAxisTicks(Math.max(0, ...proof.points.map((p) => Math.max(p.yours, p.without)))), [proof]);
  const yours = t('scalingProof.yourLine');
  const without = t('scalingProof.withoutLine');
  const turnAxis = t('scalingProof.turnAxis');
  const pct = `${proof.savingsPct}%`;

  return (
    <section
      data-testid="scaling-proof"
      aria-label={t('scalingProof.title')}
      className="flex flex-col gap-3 rounded-xl border border-orva-light-border bg-orva-light-surface p-4 dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <div className="flex items-start justify-between gap-4">
        <div className="flex flex-col gap-0.5">
          <h2 className="text-sm font-semibold">{t('scalingProof.title')}</h2>
          <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('scalingProof.subtitle')}</p>
        </div>
        {proof.points.length > 0 && proof.savingsPct > 0 && (
          <div className="flex shrink-0 flex-col items-end">
            <span data-testid="scaling-savings" className="font-mono text-3xl font-bold text-orva-success">
              {pct}
            </span>
            <span className="text-[11px] text-orva-light-muted dark:text-orva-dark-muted">{t('scalingProof.compareLabel')}</span>
          </div>
        )}
      </div>
      {proof.points.length === 0 ? (
        <div className="h-[240px]">
          <WelcomeCta />
        </div>
      ) : (
        <ChartBox testId="scaling-chart" className="h-[240px]" fallbackWidth={FALLBACK_WIDTH}>
          {(width, withTooltip) => (
            <LineChart width={width} height={240} data={proof.points} margin={{ top: 8, right: 16, bottom: 16, left: 8 }}>
              <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} verticalCoordinatesGenerator={gridAtWholeAxisTicks} />
              <XAxis
                dataKey="turn"
                type="number"
                domain={['dataMin', 'dataMax']}
                allowDecimals={false}
                tick={{ fontSize: 11, fill: 'currentColor' }}
                label={{ value: turnAxis, position: 'insideBottom', offset: -8, fontSize: 11, fill: 'currentColor' }}
              />
              <YAxis
                ticks={ticks}
                domain={[0, ticks.at(-1) ?? 0]}
                interval={0}
                tickFormatter={contextAxisTick}
                tick={{ fontSize: 11, fill: 'currentColor' }}
                width={56}
                label={{ value: t('scalingProof.memoryAxis'), angle: -90, position: 'insideLeft', fontSize: 11, fill: 'currentColor' }}
              />
              {withTooltip && (
                <Tooltip
                  formatter={(value) => Number(value).toLocaleString()}
                  labelFormatter={(turn) => `${turnAxis}: ${String(turn)}`}
                  contentStyle={{ fontSize: 12 }}
                />
              )}
              <Legend verticalAlign="top" height={28} wrapperStyle={{ fontSize: 12 }} />
              <Line
                type="monotone"
                dataKey="without"
                name={without}
                stroke="var(--color-orva-danger)"
                strokeDasharray="5 4"
                strokeWidth={2}
                dot={false}
                isAnimationActive={false}
              />
              <Line
                type="monotone"
                dataKey="yours"
                name={yours}
                stroke="var(--color-orva-accent)"
                strokeWidth={2.5}
                dot={yourDots}
                isAnimationActive={false}
              />
              {proof.plateauTurn !== null && (
                <ReferenceLine
                  x={proof.plateauTurn}
                  stroke="var(--color-orva-success)"
                  strokeDasharray="4 4"
                  label={{
                    value: replacePlaceholder(t('scalingProof.plateauReached'), '{n}', String(proof.plateauTurn)),
                    // On the side of the line with more room: a plateau is mostly early, near the axis.
                  position: proof.plateauTurn <= proof.points.length / 2 ? 'insideTopLeft' : 'insideTopRight',
                    fontSize: 11,
                    fill: 'var(--color-orva-success)',
                  }}
                />
              )}
            </LineChart>
          )}
        </ChartBox>
      )}
    </section>
  );
});

// The box a chart is drawn in. Drawing a chart is one long task that the web
// view cannot interrupt, so charts that appear together take turns: the
// first is drawn with the view, each further one after the previous frame
// has been painted, so no frame carries more than one chart and a view with
// one chart loses nothing. A chart is drawn only once its box has been
// measured, so it is laid out once, at its real width. Its tooltip, which
// only a pointer or the keyboard brings up, is set up on the first pointer
// entry or focus: a tooltip prepares itself for every point of the series.
import { useLayoutEffect, useState, type ReactNode } from 'react';
import { useElementWidth } from '../../hooks/useElementWidth';

const waitingForTurn: Array<() => void> = [];
/** A chart has drawn and the frame that shows it has not been painted yet. */
let turnTaken = false;

/** After the next painted frame, the next waiting chart draws; and so on until none waits. */
function passTurnAfterPaint(): void {
  // A task queued in a frame's animation callback runs once that frame is painted.
  requestAnimationFrame(() =>
    setTimeout(() => {
      const draw = waitingForTurn.shift();
      if (!draw) {
        turnTaken = false;
        return;
      }
      draw();
      passTurnAfterPaint();
    }, 0),
  );
}

/** Whether this box's turn to draw has come (true from then on). */
function useDrawTurn(): boolean {
  const [turn, setTurn] = useState(false);
  // A layout effect: the first chart of a view draws before the view's first paint.
  useLayoutEffect(() => {
    let alive = true;
    const draw = () => {
      if (alive) setTurn(true);
    };
    if (!turnTaken) {
      turnTaken = true;
      draw();
      passTurnAfterPaint();
    } else {
      waitingForTurn.push(draw);
    }
    return () => {
      alive = false;
      const at = waitingForTurn.indexOf(draw);
      if (at >= 0) waitingForTurn.splice(at, 1);
    };
  }, []);
  return turn;
}

export interface ChartBoxProps {
  /** Height class of the box (a Tailwind height; the chart gets the same in pixels). */
  className: string;
  /** Drawn this wide where layout gives no width. */
  fallbackWidth: number;
  testId: string;
  /** The chart at this width; `withTooltip` once a pointer or the focus has been in the box. */
  children: (width: number, withTooltip: boolean) => ReactNode;
}

export function ChartBox({ className, fallbackWidth, testId, children }: ChartBoxProps) {
  const [box, width] = useElementWidth<HTMLDivElement>(fallbackWidth);
  const turn = useDrawTurn();
  const [withTooltip, setWithTooltip] = useState(false);
  const engage = () => setWithTooltip(true);
  return (
    <div
      ref={box}
      data-testid={testId}
      onPointerEnter={engage}
      onPointerMove={withTooltip ? undefined : engage}
      onFocus={engage}
      className={`w-full text-orva-light-muted dark:text-orva-dark-muted ${className}`}
    >
      {turn && width !== null && children(width, withTooltip)}
    </div>
  );
}

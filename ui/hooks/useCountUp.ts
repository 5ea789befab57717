// A figure that eases towards each new target over a duration, frame by
// frame; the easing is countUpValue of ui/lib/format.
import { useEffect, useRef, useState } from 'react';
import { COUNT_UP_DURATION_MS, countUpValue } from '../lib/format';

/**
 * The value to show now: the first target at once, then an animation from
 * the value shown at each change of target. A new target cancels the running
 * animation; unmounting cancels it too.
 */
export function useCountUp(target: number, durationMs = COUNT_UP_DURATION_MS): number {
  const [shown, setShown] = useState(target);
  const shownRef = useRef(target);
  useEffect(() => {
    const start = shownRef.current;
    if (start === target) return undefined;
    const startedAt = performance.now();
    let frame = 0;
    const step = (now: number) => {
      const value = countUpValue(start, target, now - startedAt, durationMs);
      shownRef.current = value;
      setShown(value);
      if (value !== target) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [target, durationMs]);
  return shown;
}

// One animated figure: `children` drawn with the value easing towards
// `target` (useCountUp). Only this small subtree is drawn again at each
// animation frame, never the view around it.
import { useEffect, useState, type ReactNode } from 'react';
import { useCountUp } from '../../hooks/useCountUp';

/**
 * Starts from 0, as the figures stand while the formulas load, so the
 * first figures count up when the view opens; later targets ease from the
 * value shown.
 */
export function CountUp({ target, children }: { target: number; children: (value: number) => ReactNode }) {
  const [started, setStarted] = useState(false);
  useEffect(() => setStarted(true), []);
  return children(useCountUp(started ? target : 0));
}

// The width of an element as it is laid out, for drawings that need a
// number of pixels (the charts). Where layout gives no width at all, the
// fallback stands in.
import { useLayoutEffect, useState } from 'react';

/**
 * [a callback ref for the element, its width in whole pixels, or null until
 * it has been measured]. The first measure happens before the browser
 * paints, so a drawing that waits for it is drawn once, at its real width.
 */
export function useElementWidth<T extends HTMLElement>(fallback: number): [(element: T | null) => void, number | null] {
  const [element, setElement] = useState<T | null>(null);
  const [width, setWidth] = useState<number | null>(null);
  useLayoutEffect(() => {
    if (!element) return undefined;
    const measure = () => {
      const measured = Math.floor(element.getBoundingClientRect().width);
      setWidth(measured > 0 ? measured : fallback);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [element, fallback]);
  return [setElement, width];
}

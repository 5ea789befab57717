// The width of an element as it is laid out, for drawings that need a
// number of pixels (the charts). Until the element has been measured, and
// where layout gives no width at all, the fallback stands in.
import { useLayoutEffect, useState } from 'react';

/** [a callback ref for the element, its width in whole pixels]. */
export function useElementWidth<T extends HTMLElement>(fallback: number): [(element: T | null) => void, number] {
  const [element, setElement] = useState<T | null>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (!element) return undefined;
    const measure = () => setWidth(Math.floor(element.getBoundingClientRect().width));
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return [setElement, width > 0 ? width : fallback];
}

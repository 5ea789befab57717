// A popover of a reply's details opens next to its badge, which may sit at
// the edge of the scrolled message list: once open, it is scrolled into
// full view (only as far as needed).
import { useEffect, useRef } from 'react';

/** The ref to put on the popover; it is revealed each time `open` turns true. */
export function useRevealWhenOpen<T extends HTMLElement>(open: boolean) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (open) ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [open]);
  return ref;
}

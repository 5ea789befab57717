// Long model lists render only the rows near the visible part of their
// scrolling box: laying out thousands of rows costs the web view seconds.
// Rows have a fixed height, so the rows of the window follow from the box's
// scroll position; the rest are stood in for by two spacers.
import { useLayoutEffect, useState } from 'react';

/** Rows within this many pixels above and below the visible part are rendered too. */
const OVERSCAN_PX = 480;
/** The window moves in steps of this many pixels, so scrolling re-renders now and then, not at every event. */
const STEP_PX = 160;
/** The box's height until it has been measured (a first render, or a document without layout). */
const UNMEASURED_HEIGHT_PX = 720;

/** The band of the box's content, in pixels from its top, whose rows are rendered. */
export interface ScrollWindow {
  top: number;
  bottom: number;
}

function windowOf(box: HTMLElement | null): ScrollWindow {
  const scrollTop = box?.scrollTop ?? 0;
  const height = box?.clientHeight || UNMEASURED_HEIGHT_PX;
  const top = Math.max(0, Math.floor((scrollTop - OVERSCAN_PX) / STEP_PX) * STEP_PX);
  const bottom = Math.ceil((scrollTop + height + OVERSCAN_PX) / STEP_PX) * STEP_PX;
  return { top, bottom };
}

/**
 * The rendered band of a scrolling box, following its scrolling and
 * resizing: give the box `ref` (a callback ref, so a box mounted later, as
 * an opened list is, is followed too).
 */
export function useScrollWindow(): { band: ScrollWindow; ref: (box: HTMLElement | null) => void } {
  const [box, setBox] = useState<HTMLElement | null>(null);
  const [band, setBand] = useState<ScrollWindow>(() => windowOf(null));
  useLayoutEffect(() => {
    if (!box) return;
    const update = () =>
      setBand((prev) => {
        const next = windowOf(box);
        return next.top === prev.top && next.bottom === prev.bottom ? prev : next;
      });
    update();
    box.addEventListener('scroll', update, { passive: true });
    const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(update);
    resized?.observe(box);
    return () => {
      box.removeEventListener('scroll', update);
      resized?.disconnect();
    };
  }, [box]);
  return { band, ref: setBox };
}

/** The rows [start, end) of a run of `count` rows of `rowHeight` pixels starting `offset` pixels down the box. */
export function rowsInWindow(band: ScrollWindow, offset: number, rowHeight: number, count: number): { start: number; end: number } {
  const start = Math.min(count, Math.max(0, Math.floor((band.top - offset) / rowHeight)));
  const end = Math.min(count, Math.max(start, Math.ceil((band.bottom - offset) / rowHeight)));
  return { start, end };
}

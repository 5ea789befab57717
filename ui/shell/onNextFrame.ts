// Starts work with the window's next frame, so that what the document
// already shows is painted before the work's result can hold the page up.

interface FrameWindow {
  requestAnimationFrame(callback: FrameRequestCallback): unknown;
  setTimeout(callback: () => void, ms: number): unknown;
}

/**
 * Calls `run` once: in the next animation frame, just before that frame is
 * painted (whatever `run` starts asynchronously, such as fetching a module,
 * goes on beside the paint and is handled after it), or after `fallbackMs`
 * if no frame comes first (a hidden or minimised window gets none).
 */
export function onNextFrame(run: () => void, fallbackMs = 100, win: FrameWindow = window): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    run();
  };
  win.requestAnimationFrame(once);
  win.setTimeout(once, fallbackMs);
}

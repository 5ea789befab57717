// The web view's own floor for the benchmarks' frame figures, measured in
// the same run as they are: WebKitGTK under Xvfb paints the whole window in
// software for every changed frame, so an absolute frame time says more of
// the machine than of the page. Each figure is printed with the floor and
// its ratio to it; a target is a ratio.
//
// The targets keep the headroom of the frame times they were first written
// as, for a desktop that paints at 60 Hz, where a one-line change is on
// screen within two frames (33 ms): a target of T ms is T / 33 times the
// floor (a 50 ms frame gap or first character: 1.5 x; a 150 ms view: 4.5 x).
// A target of one frame or less (a 16 ms slider step) is the floor itself,
// with a quarter for the measure's noise: 1.25 x.

/**
 * The one-line-change floor: a line of text added to the page (fixed, on
 * top of the current view) until its frame has been painted, the median
 * of `runs` after 4 unmeasured ones, in ms.
 */
export async function lineChangeFloor(session, runs = 32) {
  const times = await session.executeAsync(
    `const [runs, done] = arguments;
     const afterPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
     (async () => {
       const times = [];
       for (let i = 0; i < runs + 4; i++) {
         await new Promise((r) => requestAnimationFrame(r));
         const t0 = performance.now();
         const mark = document.createElement('span');
         mark.textContent = String(i);
         mark.style.cssText = 'position:fixed;left:0;bottom:0';
         document.body.append(mark);
         await afterPaint();
         if (i >= 4) times.push(performance.now() - t0);
         mark.remove();
       }
       return times;
     })().then(done, (e) => done({ error: String(e) }));`,
    [runs],
  );
  if (times.error) throw new Error(times.error);
  return median(times);
}

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

/**
 * One figure against its floor: "label  ms  (floor F ms; ratio R, target <= T)".
 * A ratio above its target is marked OVER: a finding, never a failure.
 */
export function floorLine(label, ms, floorMs, target, width = 66) {
  const ratio = ms / floorMs;
  return (
    `${label.padEnd(width)} ${ms.toFixed(1).padStart(8)} ms  (floor ${floorMs.toFixed(1)} ms; ratio ${ratio.toFixed(2)}, ` +
    `target <= ${target}${ratio > target ? ', OVER' : ''})`
  );
}

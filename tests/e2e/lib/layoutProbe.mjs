// Measuring what the page lays out, from element rectangles and rendered
// colours: text cut or spilling out of its box, short labels wrapped onto a
// second line, where an element lies against the viewport, and the contrast
// of text on the accent and warning fills.

/**
 * Text elements (those with text of their own) whose text does not fit
 * their box: wider than it (scrollWidth > clientWidth), or taller where the
 * box clips; but for those inside an element of `except` (selectors). Each
 * as {text, tag, cls, clientWidth, scrollWidth, clientHeight, scrollHeight}.
 */
export function overflowingText(session, except = []) {
  return session.execute(
    `const skip = ['svg, script, style, textarea, input, select, pre', ...arguments[0]].join(', ');
     const out = [];
     for (const el of document.body.querySelectorAll('*')) {
       if (el.closest(skip)) continue;
       if (![...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== '')) continue;
       const cs = getComputedStyle(el);
       if (cs.display === 'inline' || cs.visibility === 'hidden' || el.getClientRects().length === 0) continue;
       const wide = el.scrollWidth > el.clientWidth + 1;
       const clipsY = cs.overflowY !== 'visible' || cs.webkitLineClamp !== 'none';
       const tall = clipsY && el.scrollHeight > el.clientHeight + 1;
       if (wide || tall) {
         out.push({ text: el.textContent.trim().slice(0, 80), tag: el.tagName, cls: String(el.className.baseVal ?? el.className),
           clientWidth: el.clientWidth, scrollWidth: el.scrollWidth, clientHeight: el.clientHeight, scrollHeight: el.scrollHeight });
       }
     }
     return out;`,
    [except],
  );
}

/** Buttons, links, tabs and options with a label of at most three words whose text takes more than one line. */
export function wrappedShortLabels(session) {
  return session.execute(
    `const out = [];
     for (const el of document.body.querySelectorAll('button, a, [role="tab"], [role="radio"]')) {
       const text = el.textContent.trim();
       if (text === '' || text.split(/\\s+/).length > 3 || el.getClientRects().length === 0) continue;
       const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
       const middles = [];
       for (let node = walker.nextNode(); node; node = walker.nextNode()) {
         const range = document.createRange();
         range.selectNodeContents(node);
         for (const r of range.getClientRects()) if (r.width > 0) middles.push(r.top + r.height / 2);
       }
       // Pieces of text whose middles lie within 6 px share a line.
       middles.sort((a, b) => a - b);
       const lines = middles.filter((m, i) => i === 0 || m - middles[i - 1] > 6).length;
       if (lines > 1) out.push({ text, lines });
     }
     return out;`,
  );
}

/** Where the element is: {rect, viewport, inside (the viewport holds all of it), onTop (nothing covers its middle)}. */
export function placeOf(session, selector) {
  return session.execute(
    `const el = document.querySelector(arguments[0]);
     if (!el) return null;
     const r = el.getBoundingClientRect();
     const inside = r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
     const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
     return { rect: [r.left, r.top, r.width, r.height].map(Math.round), viewport: [innerWidth, innerHeight], inside,
       onTop: !!hit && (hit === el || el.contains(hit)) };`,
    [selector],
  );
}

/**
 * Every shown element with text of its own on the accent or the warning
 * fill, but for those matching `except` (selectors), with the contrast of
 * its rendered text colour against the fill it sits on (WCAG's ratio):
 * [{text, fill, ratio}]. Colours are read as the engine paints them
 * (through a canvas), translucent layers composed.
 */
export function textOnFills(session, except = []) {
  return session.execute(`
    const except = arguments[0].join(', ');
    const ctx = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
    const rgba = (css) => {
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = '#000'; ctx.fillStyle = css;
      ctx.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
      // The canvas gives the colour over nothing: undo the premultiplied alpha.
      return a === 0 ? [0, 0, 0, 0] : [r, g, b, a / 255];
    };
    const over = (top, under) => top.slice(0, 3).map((c, i) => c * top[3] + under[i] * (1 - top[3])).concat(1);
    const backdrop = (el) => {
      const layers = [];
      for (let e = el; e; e = e.parentElement) {
        const c = rgba(getComputedStyle(e).backgroundColor);
        if (c[3] > 0) layers.push(c);
        if (c[3] === 1) break;
      }
      return layers.reduceRight((under, top) => over(top, under), [255, 255, 255, 1]);
    };
    const luminance = (c) => {
      const [r, g, b] = c.slice(0, 3).map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const root = getComputedStyle(document.documentElement);
    const fills = { accent: rgba(root.getPropertyValue('--color-orva-accent')), warning: rgba(root.getPropertyValue('--color-orva-warning')) };
    const same = (a, b) => a.slice(0, 3).every((v, i) => Math.abs(v - b[i]) <= 2);
    const out = [];
    for (const el of document.body.querySelectorAll('*')) {
      if (![...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== '')) continue;
      if (el.getClientRects().length === 0 || getComputedStyle(el).visibility === 'hidden') continue;
      if (except && el.matches(except)) continue;
      const bg = backdrop(el);
      const fill = Object.keys(fills).find((k) => same(bg, fills[k]));
      if (!fill) continue;
      const fg = over(rgba(getComputedStyle(el).color), bg);
      const [hi, lo] = [luminance(fg), luminance(bg)].sort((a, b) => b - a);
      out.push({ text: el.textContent.trim().slice(0, 60), fill, ratio: Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100 });
    }
    return out;`, [except]);
}
